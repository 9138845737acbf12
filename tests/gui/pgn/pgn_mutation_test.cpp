// Damaged PGN text: real games (the samples and a few masters games) with
// flipped bytes, stray or missing brackets, braces, parentheses and quotes,
// odd glyphs, very long lines, NUL bytes and lone CRs. The tokenizer and the
// import never crash or hang; the count the import reports equals the games
// in the pair; every written game loads back; the export writes them all.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chess/game_state.h"
#include "gamefiles/game_loader.h"
#include "mutation.h"
#include "pgn/pgn_tokenizer.h"
#include "pgn_conversion_fixture.h"

namespace korvane::pgn {
namespace {

namespace fs = std::filesystem;
using korvane::testing::Mutator;
using korvane::testing::read_file;
using korvane::testing::ScratchDir;
using korvane::testing::write_file;

// The games of a PGN text, each from its "[Event " line.
std::vector<std::string> split_games(const std::string& text, std::size_t most) {
    std::vector<std::string> games;
    std::size_t at = text.find("[Event ");
    while (at != std::string::npos && games.size() < most) {
        const std::size_t next = text.find("\n[Event ", at + 1);
        games.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
        at = next == std::string::npos ? next : next + 1;
    }
    return games;
}

const std::vector<std::string>& source_games() {
    static const std::vector<std::string> games = [] {
        const fs::path data = fs::path(KORVANE_SHARED_DATA) / "pgn";
        std::vector<std::string> all;
        for (const auto& [file, most] : {std::pair{"samples/irregular.pgn", 100},
                                        std::pair{"samples/lichess-100.pgn", 15},
                                        std::pair{"masters/Tal.pgn", 5}, std::pair{"masters/Kasparov.pgn", 5}}) {
            for (std::string& g : split_games(read_file(data / file), static_cast<std::size_t>(most)))
                all.push_back(std::move(g));
        }
        return all;
    }();
    return games;
}

// One random piece of damage to PGN text.
void damage(std::string& text, Mutator& m) {
    static const std::vector<std::string> pieces = {
        "[", "]", "{", "}", "(", ")", "\"", "$", "$255", "$9999999999999999999", ";", "%", "\n%x\n",
        std::string(1, '\0'), "\r", "\r\r", "\n\n", "[Event \"", "\n[Event \"x\"]\n", "\n[FEN \"", "\\",
        "1-0", "1/2-1/2", "*", "O-O-O", "0-0", "e.p.", "--", "=Q", "e8=K", "Kxa1", "Z0", "...", "999.",
        "\xff", "\xc3\xa9", "\x80", "{\n\n}", "((", "))", "{{", "}}"};
    switch (m.below(8)) {
        case 0: m.flip_bits(text, 6); break;
        case 1: m.insert(text, pieces[m.below(pieces.size())]); break;
        case 2: m.erase(text, 3); break;
        case 3: m.replace_with(text, std::string("[](){}\"$;%\r\n\0 ", 15)); break;
        case 4: m.overwrite(text, 12); break;
        case 5: {  // a very long line
            static const std::string fill[] = {"a", "e4 ", "(", ")", "{", "$1 ", "1. ", "Nf3 Nf6 ", "\""};
            const std::string& unit = fill[m.below(std::size(fill))];
            std::string run;
            const std::size_t length = 1000 + m.below(60000);
            while (run.size() < length) run += unit;
            m.insert(text, run);
            break;
        }
        case 6: m.truncate(text); break;
        default: m.insert(text, pieces[m.below(pieces.size())] + pieces[m.below(pieces.size())]); break;
    }
}

TEST(PgnMutation, TokenizerTakesAnyLine) {
    SKIP_WITHOUT_SHARED_DATA();
    Mutator m(404);
    const auto& games = source_games();
    const int cases = korvane::testing::mutation_cases(1500);
    for (int i = 0; i < cases; ++i) {
        std::string text = games[m.below(games.size())];
        const int hits = 1 + static_cast<int>(m.below(4));
        for (int h = 0; h < hits; ++h) damage(text, m);
        MoveTextTokenizer tokenizer;
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            tokenizer.feed_line(std::string_view(text).substr(at, end - at));
            at = end + 1;
        }
        tokenizer.finish();
        ASSERT_EQ(tokenizer.comment_flags().size(), tokenizer.tokens().size()) << i;
        ASSERT_LE(tokenizer.token_count(), MoveTextTokenizer::max_tokens) << i;
        for (const TokenAnnotation& a : tokenizer.annotations()) {
            ASSERT_LT(a.slot, tokenizer.tokens().size()) << i;
        }
    }
}

class PgnImportMutation : public ::testing::Test {
  protected:
    // Imports text, checks the counts, loads every written game and exports
    // the pair; returns the games written.
    std::int64_t import_and_check(const std::string& text, const std::string& what) {
        const fs::path pgn = dir_ / "damaged.pgn";
        write_file(pgn, text);
        auto indexed = index_pgn_headers(pgn);
        if (!std::holds_alternative<PgnGameIndex>(indexed)) {
            EXPECT_FALSE(std::get<std::string>(indexed).empty()) << what;
            return 0;
        }
        const PgnGameIndex index = std::get<PgnGameIndex>(indexed);
        ImportRequest request;
        request.pgn_file = pgn;
        request.index = &index;
        request.private_folder = dir_.path();
        chess::HeadlessWindow window;
        HeadlessConversionServices progress;
        const ImportResult r = convert_pgn(request, window, progress);
        EXPECT_FALSE(r.failure.has_value()) << what << ": " << r.failure.value_or("");
        EXPECT_EQ(r.games_read, index.game_count()) << what;
        EXPECT_EQ(r.games_written, static_cast<std::int64_t>(r.written_games.size())) << what;

        const fs::path base = import_scratch_path(dir_.path());
        if (r.games_written == 0) return 0;
        gamefiles::CbfCodecState codec;
        auto pair = gamefiles::read_cbi_index_file(codec, base);
        if (!std::holds_alternative<gamefiles::CbiIndex>(pair)) {
            ADD_FAILURE() << what << ": " << std::get<std::string>(pair);
            return 0;
        }
        EXPECT_EQ(std::get<gamefiles::CbiIndex>(pair).game_count, r.games_written) << what;
        gamefiles::GameFilesState files;
        files.private_folder = dir_ / "private";
        for (std::int64_t n = 1; n <= r.games_written; ++n) {
            const gamefiles::LoadResult loaded = gamefiles::load_cbf_game(*game_, files, base, n);
            EXPECT_TRUE(loaded.loaded) << what << " game " << n << ": " << loaded.error;
        }
        chess::HeadlessWindow export_window;
        const ExportResult exported = testing::run_export(base, dir_ / "out.pgn", export_window);
        EXPECT_FALSE(exported.failure.has_value()) << what;
        EXPECT_EQ(exported.games_written, r.games_written) << what;
        return r.games_written;
    }

    ScratchDir dir_;
    std::unique_ptr<chess::GameState> game_ = std::make_unique<chess::GameState>();
    gamefiles::GameFilesState files_;
};

TEST_F(PgnImportMutation, DamagedGamesImportLoadAndExport) {
    SKIP_WITHOUT_SHARED_DATA();
    Mutator m(505);
    const auto& games = source_games();
    const int cases = korvane::testing::mutation_cases(300);
    // Each file holds a few damaged cases, one after another: what one
    // leaves open (a comment, a variation, a tag, a cut line) runs into the
    // next, as in a file damaged in several places, and the import, the
    // loads and the export are run once for the file.
    constexpr int cases_per_file = 5;
    std::int64_t written = 0;
    for (int first = 0; first < cases; first += cases_per_file) {
        const int end = std::min(cases, first + cases_per_file);
        std::string text;
        for (int i = first; i < end; ++i) {
            std::string piece;
            const int count = 1 + static_cast<int>(m.below(3));
            for (int g = 0; g < count; ++g) piece += games[m.below(games.size())];
            const int hits = 1 + static_cast<int>(m.below(3));
            for (int h = 0; h < hits; ++h) damage(piece, m);
            text += piece;
        }
        written += import_and_check(text, "cases " + std::to_string(first) + "-" + std::to_string(end - 1));
        if (HasFailure()) return;
    }
    EXPECT_GT(written, cases / 2);
}

// Comments past the 65535 bytes a record can hold: their text is cut to fit
// and the game reported, the others are written whole.
TEST_F(PgnImportMutation, CommentsTooLongForARecordAreCutAndReported) {
    const std::string game = "[Event \"x\"]\n\n1. e4 e5 *\n\n";
    const std::string text = game + "[Event \"long\"]\n\n1. e4 {" + std::string(40000, 'a') + "} e5 {" +
                             std::string(40000, 'b') + "} *\n\n" + game;
    EXPECT_EQ(import_and_check(text, "long comments"), 3);
    const fs::path pgn = dir_ / "long.pgn";
    write_file(pgn, text);
    testing::ImportRun run;
    testing::run_import(run, pgn, dir_.path());
    EXPECT_EQ(run.result.written_games, (std::vector<std::int64_t>{1, 2, 3}));
    ASSERT_EQ(run.result.issues.size(), 1U);
    EXPECT_EQ(run.result.issues[0].game, 2);
    EXPECT_EQ(run.result.issues[0].kind, ImportIssue::Kind::note);
    EXPECT_NE(run.result.issues[0].reason.find("comments cut"), std::string::npos);
}

// The file changes between listing and a click on one game: the import of
// that game says why it is not loaded, or writes exactly that one game.
TEST_F(PgnImportMutation, FileChangedAfterListingSingleGame) {
    SKIP_WITHOUT_SHARED_DATA();
    Mutator m(707);
    const auto& games = source_games();
    const int cases = korvane::testing::mutation_cases(150);
    for (int i = 0; i < cases; ++i) {
        std::string text;
        const int count = 2 + static_cast<int>(m.below(3));
        for (int g = 0; g < count; ++g) text += games[m.below(games.size())];
        const fs::path pgn = dir_ / "listed.pgn";
        write_file(pgn, text);
        auto indexed = index_pgn_headers(pgn);
        ASSERT_TRUE(std::holds_alternative<PgnGameIndex>(indexed));
        const PgnGameIndex index = std::get<PgnGameIndex>(indexed);
        const int hits = 1 + static_cast<int>(m.below(3));
        for (int h = 0; h < hits; ++h) damage(text, m);
        write_file(pgn, text);
        ImportRequest request;
        request.pgn_file = pgn;
        request.index = &index;
        request.game_no = 1 + static_cast<std::int64_t>(m.below(static_cast<std::size_t>(count) + 1));
        request.private_folder = dir_.path();
        chess::HeadlessWindow window;
        HeadlessConversionServices progress;
        const ImportResult r = convert_pgn(request, window, progress);
        const std::string what = "case " + std::to_string(i);
        EXPECT_LE(r.games_written, 1) << what;
        EXPECT_EQ(r.games_written, static_cast<std::int64_t>(r.written_games.size())) << what;
        if (r.wanted_written) {
            EXPECT_EQ(r.games_written, 1) << what;
            const gamefiles::LoadResult loaded =
                gamefiles::load_cbf_game(*game_, files_, import_scratch_path(dir_.path()), 1);
            EXPECT_TRUE(loaded.loaded) << what << ": " << loaded.error;
        } else {
            EXPECT_FALSE(r.wanted_reason.empty()) << what;
        }
        if (HasFailure()) return;
    }
}

TEST_F(PgnImportMutation, UndamagedSourcesImportWhole) {
    SKIP_WITHOUT_SHARED_DATA();
    std::string text;
    for (const std::string& g : source_games()) text += g;
    EXPECT_GE(import_and_check(text, "all sources"), 30);
}

}  // namespace
}  // namespace korvane::pgn
