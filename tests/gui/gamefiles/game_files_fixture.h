#pragma once

// Shared pieces of the tests that read and write whole games.

#include "gamefiles/cbf_files.h"
#include "gamefiles/gamefiles_state.h"

#include "chess/game_state.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace korvane::gamefiles {

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string byte_string(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values) {
        text += static_cast<char>(static_cast<unsigned char>(v));
    }
    return text;
}

// A private folder, the subsystem state pointing at it and a game state.
class GameFilesTest : public ::testing::Test {
protected:
    GameFilesTest()
    {
        files.private_folder = folder.path() / "private";
    }

    // Writes the records as a database at folder/name and returns its base.
    std::filesystem::path write_database(const std::string& name, const std::vector<CbfRecord>& records)
    {
        const std::filesystem::path base = folder.path() / name;
        CbfCodecState state;
        std::vector<std::uint8_t> data;
        std::vector<std::int64_t> offsets{0};
        for (const CbfRecord& record : records) {
            offsets.push_back(static_cast<std::int64_t>(data.size()));
            const auto bytes = encode_record(state, record);
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        EXPECT_FALSE(write_cbf_pair(base, data, encode_cbi_index(state, offsets)).has_value());
        return base;
    }

    TestFolder folder;
    GameFilesState files;
    std::unique_ptr<chess::GameState> game = std::make_unique<chess::GameState>();
};

}  // namespace korvane::gamefiles
