#include "gamefiles/cbf_pair_writer.h"

#include "gamefiles/cbf_files.h"
#include "gamefiles/cbi_index.h"

#include <system_error>
#include <variant>

namespace korvane::gamefiles {

namespace fs = std::filesystem;

namespace {

// Every index word must stay below this.
constexpr std::int64_t index_word_limit = std::int64_t{1} << 31;

}  // namespace

std::string index_limit_failure(const fs::path& base)
{
    return "Cannot write file:\r\n" + cbi_path(base).string() +
           "\r\nThe database would pass the 2 GB limit of its index";
}

CbfPairWriter::~CbfPairWriter() { abandon(); }

std::optional<std::string> CbfPairWriter::begin_new(const fs::path& base)
{
    abandon();
    base_ = base;
    append_ = false;
    finish_pending_replacement(base);
    if (const int error = data_.create(cbf_new_path(base)); error != 0) {
        remove_quietly(cbf_new_path(base));
        return write_failure(cbf_path(base), error);
    }
    offsets_.assign(1, 0);
    first_game_count_ = 0;
    old_data_size_ = 0;
    active_ = true;
    return std::nullopt;
}

std::optional<std::string> CbfPairWriter::begin_append(CbfCodecState& state, const fs::path& base)
{
    abandon();
    base_ = base;
    append_ = true;
    auto read = read_cbi_index_file(state, base);
    if (const std::string* failure = std::get_if<std::string>(&read)) {
        return *failure;
    }
    const CbiIndex& index = std::get<CbiIndex>(read);
    std::error_code size_error;
    const auto size = fs::file_size(cbf_path(base), size_error);
    if (size_error) {
        return write_failure(cbf_path(base), size_error.value());
    }
    old_data_size_ = static_cast<std::int64_t>(size);
    const std::int64_t end = index.game_count > 0 ? index.offsets[static_cast<std::size_t>(index.game_count + 1)] : 0;
    if (const int error = data_.open_at(cbf_path(base), end); error != 0) {
        data_.close_quietly();
        return write_failure(cbf_path(base), error);
    }
    offsets_.assign(index.offsets.begin(), index.offsets.end() - (index.game_count > 0 ? 1 : 0));
    if (offsets_.empty()) {
        offsets_.assign(1, 0);
    }
    first_game_count_ = index.game_count;
    active_ = true;
    return std::nullopt;
}

bool CbfPairWriter::fits(std::int64_t games, std::int64_t bytes) const
{
    // The largest word is the end of the data plus the game count plus 2.
    return data_end() + bytes + game_count() + games + 2 < index_word_limit;
}

std::optional<std::string> CbfPairWriter::add_record(std::span<const std::uint8_t> stored)
{
    if (!active_) {
        return write_failure(cbf_path(base_), EBADF);
    }
    if (!fits(1, static_cast<std::int64_t>(stored.size()))) {
        abandon();
        return index_limit_failure(base_);
    }
    offsets_.push_back(data_.position());
    if (const int error = data_.write(stored); error != 0) {
        abandon();
        return write_failure(cbf_path(base_), error);
    }
    return std::nullopt;
}

std::optional<std::string> CbfPairWriter::finish(CbfCodecState& state)
{
    if (!active_) {
        return write_failure(cbf_path(base_), EBADF);
    }
    const std::int64_t end = data_.position();
    if (const int error = data_.finish(); error != 0) {
        abandon();
        return write_failure(cbf_path(base_), error);
    }
    file_step_done();
    std::vector<std::int64_t> offsets = offsets_;
    offsets.push_back(end);
    std::vector<std::uint8_t> index_bytes;
    if (offsets.size() >= 2) {
        index_bytes = encode_cbi_index(state, offsets);
    }
    if (const int error = write_flushed_file(cbi_new_path(base_), index_bytes); error != 0) {
        abandon();
        return write_failure(cbi_path(base_), error);
    }
    file_step_done();
    active_ = false;
    if (auto failure = install_new_pair(base_, !append_)) {
        if (append_ && !fs::exists(cbi_pending_path(base_))) {
            // The old index is in place: put the data file back as it was.
            truncate_flushed_file(cbf_path(base_), old_data_size_);
        }
        return failure;
    }
    return std::nullopt;
}

void CbfPairWriter::abandon()
{
    if (!active_) {
        return;
    }
    active_ = false;
    if (append_) {
        data_.close_quietly();
        truncate_flushed_file(cbf_path(base_), old_data_size_);
        file_step_done();
    } else {
        data_.close_quietly();
        remove_quietly(cbf_new_path(base_));
    }
    remove_quietly(cbi_new_path(base_));
}

}  // namespace korvane::gamefiles
