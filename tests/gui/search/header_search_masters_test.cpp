// The header search over the master games against pgn-extract: the games
// imported into one CBF base (searched by the frame) and the same PGN with
// PlyCount tags added by pgn-extract (searched as PGN), each criteria set
// compared as a multiset of games with pgn-extract's selection.
// Games are compared as sets of keys (a union of pgn-extract runs may name
// a game twice); with a single pgn-extract run the counts are compared too.
// Normalisations: names are matched case-blind by containment, so the names
// used are ones where that equals pgn-extract's prefix match; stored names
// have "-" as "_" and no blank after the comma; ratings are stored in steps
// of 5, so a bound L of ours is L - 2 (lower) or L + 2 (upper) for
// pgn-extract; ECO ranges are given to pgn-extract as ECO prefixes.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "database_fixture.h"
#include "gamefiles/cbf_record_reader.h"
#include "pgn/pgn_headers.h"
#include "pgn/pgn_import.h"
#include "run_program.h"
#include "search/header_search.h"

namespace korvane::search {
namespace {

namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;
using database::testing::Harness;
using Keys = std::multiset<std::string>;

const fs::path masters = KORVANE_MASTERS_FOLDER;

// A game as the import stores its header: names, source, year and result.
std::string import_key(const pgn::PgnTags& tags) {
    return pgn::record_player_string(pgn::record_player_name(tags.white), pgn::record_player_name(tags.black)) +
           "|" + pgn::record_source_string(tags) + "|" + std::to_string(pgn::import_year_code(tags.date)) + "|" +
           std::to_string(pgn::import_result_code(tags.result));
}

// The tags of every game of a PGN file.
std::vector<pgn::PgnTags> pgn_tags(const fs::path& file) {
    std::vector<pgn::PgnTags> all;
    auto opened = pgn::PgnGameReader::open(file);
    if (!std::holds_alternative<pgn::PgnGameReader>(opened)) return all;
    auto& reader = std::get<pgn::PgnGameReader>(opened);
    pgn::PgnGame game;
    while (reader.next_game(game)) {
        pgn::PgnTags tags;
        for (const std::string& line : game.lines) {
            if (line.empty() || line.front() != '[') break;
            pgn::apply_tag_line(line, tags);
        }
        all.push_back(tags);
    }
    return all;
}

// A PGN game's own tags as one text (for comparing two PGN selections).
std::string tag_key(const pgn::PgnTags& tags) {
    return tags.white + "|" + tags.black + "|" + tags.event + "|" + tags.site + "|" + tags.date + "|" +
           tags.round + "|" + tags.result + "|" + tags.eco;
}

Keys import_keys_of_pgn(const fs::path& file) {
    Keys keys;
    for (const auto& tags : pgn_tags(file)) keys.insert(import_key(tags));
    return keys;
}

Keys tag_keys_of_pgn(const fs::path& file) {
    Keys keys;
    for (const auto& tags : pgn_tags(file)) keys.insert(tag_key(tags));
    return keys;
}

// The games of a CBF base as import keys.
Keys keys_of_base(const fs::path& base) {
    Keys keys;
    gf::CbfCodecState codec;
    auto index = gf::read_cbi_index_file(codec, base);
    if (!std::holds_alternative<gf::CbiIndex>(index)) return keys;
    gf::CbfRecordReader reader;
    if (reader.open(codec, base)) return keys;
    for (std::int64_t g = 1; g <= reader.game_count(); ++g) {
        auto record = reader.read(codec, g);
        if (!std::holds_alternative<gf::CbfRecord>(record)) continue;
        const auto& r = std::get<gf::CbfRecord>(record);
        keys.insert(r.player + "|" + r.source + "|" + std::to_string(static_cast<std::uint8_t>(r.header.year)) +
                    "|" + std::to_string(r.header.result & 3));
    }
    return keys;
}

struct CriteriaSet {
    const char* name;
    SearchCriteria criteria;
    // pgn-extract runs whose selections together are the expected games
    // (each run's arguments before the input file).
    std::vector<std::vector<std::string>> runs;
    // For the PGN search, when its ratings are not stored in steps: other
    // runs, and the games of them it keeps (ratings above 2875 lie above
    // every range there).
    std::vector<std::vector<std::string>> pgn_runs = {};
    std::function<bool(const pgn::PgnTags&)> pgn_keep = nullptr;
};

double rating(const std::string& text) { return text.empty() ? 0.0 : std::atof(text.c_str()); }
bool rated_in(const std::string& text, double low, double high) {
    return rating(text) >= low && rating(text) <= high;
}

SearchCriteria criteria(std::function<void(SearchCriteria&)> set) {
    SearchCriteria c;
    c.search_both_colours = false;
    set(c);
    return c;
}

std::vector<std::string> eco_prefixes(const std::string& from_tens, const std::string& to_tens) {
    // "B2".."B9" as -TeB2 ... -TeB9 (one run: the same tag's criteria are alternatives).
    std::vector<std::string> args;
    for (char c = from_tens[1]; c <= to_tens[1]; ++c) args.push_back("-Te" + std::string(1, from_tens[0]) + c);
    return args;
}

std::vector<CriteriaSet> criteria_sets(const fs::path& folder) {
    const auto tag_file = [&folder](const std::string& name, const std::string& text) {
        korvane::testing::write_file(folder / name, text);
        return "-t" + (folder / name).string();
    };
    return {
        {"player either colour", criteria([](SearchCriteria& c) {
             c.search_both_colours = true;
             c.search_player1 = "Kasparov";
         }),
         {{"-TpKasparov"}}},
        {"player as White", criteria([](SearchCriteria& c) { c.search_player1 = "Karpov"; }), {{"-TwKarpov"}}},
        {"two players, either colours", criteria([](SearchCriteria& c) {
             c.search_both_colours = true;
             c.search_player1 = "Tal,Mihail";
             c.search_player2 = "Spassky";
         }),
         {{"-TwTal, Mihail", "-TbSpassky"}, {"-TwSpassky", "-TbTal, Mihail"}}},
        {"result from the first player's side", criteria([](SearchCriteria& c) {
             c.search_both_colours = true;
             c.search_player1 = "Fischer";
             c.search_result = "1-0";
         }),
         {{"-TwFischer", "-Tr1-0"}, {"-TbFischer", "-Tr0-1"}}},
        {"result and its mirror without a player", criteria([](SearchCriteria& c) {
             c.search_both_colours = true;
             c.search_result = "0-1";
             c.search_source = "Hoogovens";
         }),
         {{"-Tr1-0", tag_file("hoog", "Event \"Hoogovens\"\n")}, {"-Tr0-1", tag_file("hoog", "Event \"Hoogovens\"\n")}}},
        {"years", criteria([](SearchCriteria& c) {
             c.search_year_from = "1985";
             c.search_year_to = "1990";
         }),
         {{tag_file("years", "Date >= \"1985\"\nDate <= \"1990.12.31\"\n")}}},
        {"one player's Elo", criteria([](SearchCriteria& c) {
             c.search_elo_from = "2790";
             c.search_elo_to = "2875";
         }),
         {{tag_file("elo1w", "WhiteElo >= \"2788\"\n")}, {tag_file("elo1b", "BlackElo >= \"2788\"\n")}},
         {{tag_file("pelo1w", "WhiteElo >= \"2790\"\n")}, {tag_file("pelo1b", "BlackElo >= \"2790\"\n")}},
         [](const pgn::PgnTags& t) { return rated_in(t.white_elo, 2790, 2875) || rated_in(t.black_elo, 2790, 2875); }},
        {"both players' Elo", criteria([](SearchCriteria& c) {
             c.search_both_players = true;
             c.search_elo_from = "2700";
             c.search_elo_to = "2875";
         }),
         {{tag_file("elo2", "WhiteElo >= \"2698\"\nBlackElo >= \"2698\"\n")}},
         {{tag_file("pelo2", "WhiteElo >= \"2700\"\nBlackElo >= \"2700\"\n")}},
         [](const pgn::PgnTags& t) { return rated_in(t.white_elo, 2700, 2875) && rated_in(t.black_elo, 2700, 2875); }},
        {"ECO range", criteria([](SearchCriteria& c) {
             c.search_eco_from = "B20";
             c.search_eco_to = "B99";
         }),
         {eco_prefixes("B2", "B9")}},
        {"source", criteria([](SearchCriteria& c) { c.search_source = "Tilburg"; }),
         {{tag_file("tilburg", "Event \"Tilburg\"\n")}}},
        {"moves", criteria([](SearchCriteria& c) {
             c.search_player1 = "Petrosian";
             c.search_both_colours = true;
             c.search_moves_from = "20";
             c.search_moves_to = "25";
         }),
         {{"-TpPetrosian", "-pl39", "-pu50"}}},  // 20..25 moves are plies 39..50
        {"only set-up positions (none in the collection)", criteria([](SearchCriteria& c) {
             c.search_only_positions = true;
         }),
         {}},  // the collection has no FEN tag (checked below): nothing to find
    };
}

class HeaderSearchMasters : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        SKIP_WITHOUT_SHARED_DATA();
        h = std::make_unique<Harness>();
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(masters))
            if (entry.path().extension() == ".pgn") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::string text;
        for (const auto& file : files) text += korvane::testing::read_file(file);
        korvane::testing::write_file(h->path("all.pgn"), text);
        pgn::ImportRequest request;
        request.pgn_file = h->path("all.pgn");
        request.private_folder = h->dir.path();
        request.output_base = h->path("masters");
        const pgn::ImportResult imported = pgn::convert_pgn(request, h->window, h->progress);
        ASSERT_FALSE(imported.failure.has_value());
        // The PGN search reads the same games with PlyCount added.
        const auto with_counts =
            gf::run_program({PGN_EXTRACT, "-s", "--plycount", "-o" + h->path("counted.pgn").string(),
                             h->path("all.pgn").string()});
        ASSERT_TRUE(with_counts.has_value());
        h->window.messages.clear();
    }
    static void TearDownTestSuite() { h.reset(); }

    // pgn-extract's selection from a file, by the runs given.
    static fs::path extract(const std::vector<std::vector<std::string>>& runs, const CriteriaSet& set,
                            const fs::path& input, const std::string& name) {
        const fs::path out = h->path(name + ".pgn");
        fs::remove(out);
        for (const auto& run : runs) {
            std::vector<std::string> argv{PGN_EXTRACT, "-s", "-a" + out.string()};
            argv.insert(argv.end(), run.begin(), run.end());
            argv.push_back(input.string());
            EXPECT_TRUE(gf::run_program(argv).has_value()) << set.name;
        }
        if (!fs::exists(out)) korvane::testing::write_file(out, "");
        return out;
    }

    static std::unique_ptr<Harness> h;
    static inline int targets = 0;
};

std::unique_ptr<Harness> HeaderSearchMasters::h;

void expect_same_games(const CriteriaSet& set, const Keys& found, const Keys& expected, std::int64_t matches) {
    EXPECT_EQ(matches, static_cast<std::int64_t>(found.size()));
    if (set.runs.size() == 1 && !set.pgn_keep) {
        EXPECT_EQ(found.size(), expected.size());
    }
    const std::set<std::string> found_set(found.begin(), found.end());
    const std::set<std::string> expected_set(expected.begin(), expected.end());
    EXPECT_EQ(found_set.size(), expected_set.size());
    std::vector<std::string> only_found;
    std::vector<std::string> only_expected;
    std::set_difference(found_set.begin(), found_set.end(), expected_set.begin(), expected_set.end(),
                        std::back_inserter(only_found));
    std::set_difference(expected_set.begin(), expected_set.end(), found_set.begin(), found_set.end(),
                        std::back_inserter(only_expected));
    EXPECT_TRUE(only_found.empty()) << only_found.size() << " not selected by pgn-extract, e.g. " << only_found.front();
    EXPECT_TRUE(only_expected.empty()) << only_expected.size() << " missed, e.g. " << only_expected.front();
}

database::TargetDialog overwrite() {
    return [](const database::TargetQuestion&) {
        return database::TargetReply{database::TargetAnswer::overwrite, {}};
    };
}

TEST_F(HeaderSearchMasters, CbfSearchEqualsPgnExtract) {
    SKIP_WITHOUT_SHARED_DATA();
    // The collection has no set-up games, so "only positions" finds none.
    for (const auto& tags : pgn_tags(h->path("all.pgn"))) ASSERT_FALSE(tags.setup_flag);
    for (const CriteriaSet& set : criteria_sets(h->dir.path())) {
        SCOPED_TRACE(set.name);
        const Keys expected = import_keys_of_pgn(extract(set.runs, set, h->path("all.pgn"), "expected"));
        h->window.messages.clear();
        // A fresh target each time: the last one is the open database.
        const std::string target = h->path("found" + std::to_string(++targets)).string();
        const SearchOutcome outcome = run_header_search(h->db, h->dw, h->options, h->path("masters.cbf").string(),
                                                        target, overwrite(), set.criteria, false);
        if (expected.empty()) {
            EXPECT_FALSE(outcome.written);
            EXPECT_EQ(h->window.messages, (std::vector<std::string>{"no matches found"}));
            continue;
        }
        ASSERT_TRUE(outcome.written);
        const Keys found = keys_of_base(target);
        expect_same_games(set, found, expected, outcome.matches);
    }
}

TEST_F(HeaderSearchMasters, PgnSearchEqualsPgnExtract) {
    SKIP_WITHOUT_SHARED_DATA();
    for (const CriteriaSet& set : criteria_sets(h->dir.path())) {
        SCOPED_TRACE(set.name);
        Keys expected;
        const auto& runs = set.pgn_runs.empty() ? set.runs : set.pgn_runs;
        for (const auto& tags : pgn_tags(extract(runs, set, h->path("counted.pgn"), "expected")))
            if (!set.pgn_keep || set.pgn_keep(tags)) expected.insert(tag_key(tags));
        h->window.messages.clear();
        const std::string target = h->path("found" + std::to_string(++targets)).string();
        const SearchOutcome outcome = run_header_search(h->db, h->dw, h->options, h->path("counted.pgn").string(),
                                                        target, overwrite(), set.criteria, false);
        if (expected.empty()) {
            EXPECT_FALSE(outcome.written);
            continue;
        }
        ASSERT_TRUE(outcome.written);
        const Keys found = tag_keys_of_pgn(target + ".pgn");
        expect_same_games(set, found, expected, outcome.matches);
    }
}

}  // namespace
}  // namespace korvane::search
