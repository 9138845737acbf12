// PGN as other programs write it: opening and puzzle files without Event
// tags, study exports with the tags in another order, files joined with cat,
// other chess variants, results only in the move text, set-up games with an
// ECO code, null moves in check, several comments after one move, and long
// comments on export. Each fixture is imported; the games listed, written
// and reported are checked, and pgn-extract reads as many games.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/pgn_game_list.h"
#include "gamefiles/cbf_format.h"
#include "pgn/pgn_headers.h"
#include "pgn_conversion_fixture.h"
#include "scratch_dir.h"

namespace korvane::pgn {
namespace {

using korvane::testing::read_file;
using korvane::testing::ScratchDir;
using korvane::testing::write_file;
using namespace testing;
using namespace std::string_literals;

struct Fixture {
    const char* name;
    std::string text;
    std::int64_t listed;                  // games listed, as pgn-extract reads them
    std::vector<std::int64_t> written;    // the game of each record
    std::vector<std::string> issues;      // "game n kind: reason" (reason may end early)
    std::vector<std::string> results;     // the Result read back from each record
    // Games pgn-extract writes when it differs from listed (it refuses
    // null moves in a main line); -1: as many as listed.
    std::int64_t extract = -1;
};

const char* kind_text(ImportIssue::Kind kind) {
    switch (kind) {
        case ImportIssue::Kind::skipped:
            return "skipped";
        case ImportIssue::Kind::cut:
            return "cut";
        case ImportIssue::Kind::variation_cut:
            return "variation cut";
        case ImportIssue::Kind::note:
            return "note";
    }
    return "";
}

const Fixture fixtures[] = {
    {"GamesWithoutEventTags",
     "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
     "[White \"C\"]\n[Black \"D\"]\n[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n",
     2, {1, 2}, {}, {"1-0", "0-1"}},
    {"OpeningFileWithoutTags", "1. e4 c5 *\n\n1. d4 Nf6 2. c4 e6 *\n\n1. c4 *\n", 3, {1, 2, 3}, {},
     {"*", "*", "*"}},
    {"TagsBeforeEvent",
     "[Event \"One\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n[White \"W2\"]\n[Black \"B2\"]\n"
     "[Result \"0-1\"]\n[Event \"Two\"]\n\n1. d4 0-1\n",
     2, {1, 2}, {}, {"1-0", "0-1"}},
    {"ByteOrderMarkBlankAndNulBeforeTags",
     "[Event \"A\"]\n\n1. e4 1-0\n\xEF\xBB\xBF[Event \"B\"]\n\n1. d4 0-1\n [Event \"C\"]\n\n1. c4 "
     "1/2-1/2\n\0[Event \"D\"]\n\n1. Nf3 *\n"s,
     4, {1, 2, 3, 4}, {}, {"1-0", "0-1", "1/2-1/2", "*"}},
    {"ResultThenTagOnOneLine", "[Event \"A\"]\n\n1. e4 e5 1-0[Event \"B\"]\n\n1. d4 0-1\n", 2, {1, 2},
     {}, {"1-0", "0-1"}},
    {"FilesJoinedWithoutFinalLineEnd",
     "[Event \"A\"]\n\n1. e4 e5 2. Nf3 *[Event \"B\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1", 2, {1, 2},
     {}, {"*", "0-1"}},
    {"Variants",
     "[Event \"anti\"]\n[Variant \"Antichess\"]\n\n1. e3 b5 2. Bxb5 c6 *\n\n"
     "[Event \"horde\"]\n[Variant \"Horde\"]\n[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/1PP2PP1/"
     "PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP w kq - 0 1\"]\n\n1. e5 d6 *\n\n"
     "[Event \"960 letters\"]\n[Variant \"Chess960\"]\n[SetUp \"1\"]\n[FEN \"bqnb1rkr/pp3ppp/3ppn2/"
     "2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9\"]\n\n9. g3 Nd7 *\n\n"
     "[Event \"960 KQkq\"]\n[Variant \"chess960\"]\n[SetUp \"1\"]\n[FEN \"bqnb1rkr/pp3ppp/3ppn2/"
     "2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9\"]\n\n9. g3 Nd7 *\n\n"
     "[Event \"rook files only\"]\n[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR "
     "w HAha - 0 1\"]\n\n1. e4 e5 *\n\n"
     "[Event \"from position\"]\n[Variant \"From Position\"]\n[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/"
     "8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\"]\n\n1... e5 2. Nf3 *\n\n"
     "[Event \"standard\"]\n[Variant \"STANDARD\"]\n\n1. e4 *\n",
     7, {6, 7},
     {"game 1 skipped: variant Antichess", "game 2 skipped: variant Horde",
      "game 3 skipped: variant Chess960", "game 4 skipped: variant chess960",
      "game 5 skipped: variant Chess960"},
     {"*", "*"}},
    {"ResultOnlyInTheMoveText",
     "[Event \"A\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
     "[Event \"B\"]\n[Result \"*\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n"
     "[Event \"C\"]\n\n1. e4 1/2-1/2\n\n[Event \"D\"]\n\n1. e4 e5 {a comment 1-0} *\n",
     4, {1, 2, 3, 4}, {}, {"1-0", "0-1", "1/2-1/2", "*"}},
    {"EcoOnASetUpGame",
     "[Event \"A\"]\n[ECO \"C48\"]\n[SetUp \"1\"]\n[FEN \"r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/"
     "PPPP1PPP/R1BQKB1R w KQkq - 4 4\"]\n\n4. Bb5 *\n\n[Event \"B\"]\n[ECO \"C48\"]\n\n1. e4 *\n",
     2, {1, 2},
     {"game 1 note: ECO C48 not stored: a set-up game's record has no room for it"}, {"*", "*"}},
    {"NullMoveInCheck",
     "[Event \"A\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Qxf7+ -- 4. Qxe8 *\n\n"
     "[Event \"B\"]\n\n1. e4 e5 (1... f6 2. Qh5+ -- 3. Qe8) 2. Nf3 *\n\n"
     "[Event \"C\"]\n\n1. e4 (1. d4 -- 2. c4) 1... e5 *\n",
     3, {1, 2, 3},
     {"game 1 cut: Error while converting PGN moves - game not completely converted: a null move "
      "\"--\" while in check",
      "game 2 variation cut: Error while converting PGN moves - variant discarded: a null move"},
     {"*", "*", "*"}, 2},
    {"TwoCommentsAfterAMove",
     "[Event \"A\"]\n\n{before the first move} 1. e4 {first} {second} $1 {third} e5 *\n", 1, {1}, {},
     {"*"}},
    {"CommentInAGameWithoutMoves", "[Event \"A\"]\n\n{only a comment} *\n", 1, {1},
     {"game 1 note: a comment before the first move not stored"}, {"*"}},
    // Text that the database's code page cannot hold: a Cyrillic name, a
    // chess king in a comment, Chinese in the source; not a character of
    // Windows-1252 written as UTF-8, a "?" of the text, a tag that is not
    // stored, or a game that is not written. The typographic quotes of game
    // 2 are Windows-1252's, but the comment code page keeps them as symbols.
    {"TextOutsideTheCodePage",
     "[Event \"Moscow\"]\n[White \"\xD0\x9A\xD0\xB0\xD1\x80\xD0\xBF\xD0\xBE\xD0\xB2\"]\n"
     "[Black \"M\xC3\xBCller\"]\n\n1. e4 e5 *\n\n"
     "[Event \"Caf\xC3\xA9?\"]\n[Opening \"\xE2\x99\x94 attack\"]\n\n1. d4 {\xE2\x80\x9Cgood?\xE2\x80\x9D} d5 *\n\n"
     "[Event \"C\"]\n\n1. c4 {\xE2\x99\x94 is safe} e5 *\n\n"
     "[Event \"\xE6\x9D\xB1\xE4\xBA\xAC\"]\n\n1. Nf3 *\n\n"
     "[Event \"\xE6\x9D\xB1\"]\n[Variant \"Antichess\"]\n\n1. e3 *\n",
     5, {1, 2, 3, 4},
     {"game 1 note: characters that Windows-1252 lacks stored as \"?\"",
      "game 2 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 3 note: characters that Windows-1252 lacks stored as \"?\"",
      "game 4 note: characters that Windows-1252 lacks stored as \"?\"",
      "game 5 skipped: variant Antichess"},
     {"*", "*", "*", "*"}},
    // Characters of Windows-1252 that the comment code page stores as chess
    // symbols, plain letters or "?": each game noted; accented letters that
    // the page holds and a symbol escape are not.
    {"CommentCharactersStoredAsSymbols",
     "[Event \"1\"]\n\n1. e4 {a\xE2\x80\x99""b} e5 *\n\n"
     "[Event \"2\"]\n\n1. e4 {a\xE2\x80\x98""b} e5 *\n\n"
     "[Event \"3\"]\n\n1. e4 {a\xE2\x80\x9C""b} e5 *\n\n"
     "[Event \"4\"]\n\n1. e4 {a\xE2\x80\x9D""b} e5 *\n\n"
     "[Event \"5\"]\n\n1. e4 {a\xE2\x80\xA6""b} e5 *\n\n"
     "[Event \"6\"]\n\n1. e4 {a\xE2\x84\xA2""b} e5 *\n\n"
     "[Event \"7\"]\n\n1. e4 {a\xC2\xB0""b} e5 *\n\n"
     "[Event \"8\"]\n\n1. e4 {a\xC3\x97""b} e5 *\n\n"
     "[Event \"9\"]\n\n1. e4 {a\xC2\xB1""b} e5 *\n\n"
     "[Event \"10\"]\n\n1. e4 {a\xC2\xBD""b} e5 *\n\n"
     "[Event \"11\"]\n\n1. e4 {a\xE2\x80\x93""b} e5 *\n\n"
     "[Event \"12\"]\n\n1. e4 {a\xE2\x80\x94""b} e5 *\n\n"
     "[Event \"13\"]\n\n1. e4 {a\xE2\x80\xA2""b} e5 *\n\n"
     "[Event \"14\"]\n\n1. e4 {a\xE2\x82\xAC""b} e5 *\n\n"
     "[Event \"15\"]\n\n1. e4 {a\xC5\xA0""b} e5 *\n\n"
     "[Event \"16\"]\n\n1. e4 {caf\xC3\xA9 M\xC3\xBCller \xC3\x96sterreich #A2 ?!} e5 *\n",
     16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
     {
      "game 1 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 2 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 3 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 4 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 5 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 6 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 7 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 8 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 9 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 10 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 11 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 12 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 13 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 14 note: comment characters stored as chess symbols or other characters of the comment code page",
      "game 15 note: comment characters stored as chess symbols or other characters of the comment code page"
     },
     {"*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*"}},
    // Names longer than the 63 characters of the field they share: White of
    // 62 characters leaves no room for Black; White and Black of 63
    // characters together fit; Event and Site longer than the field together.
    {"NamesLongerThanTheirField",
     "[Event \"A\"]\n[White \"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\"]\n"
     "[Black \"Black\"]\n\n1. e4 *\n\n"
     "[Event \"B\"]\n[White \"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\"]\n"
     "[Black \"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\"]\n\n1. e4 *\n\n"
     "[Event \"EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE\"]\n[Site \"SSSSSSSSSSSSSSSSSSSSSSSSSSSSSS\"]\n\n1. e4 *\n",
     3, {1, 2, 3},
     {"game 1 note: White and Black cut to the 63 characters of their shared field",
      "game 3 note: Event, Site, Round and Annotator cut to the 63 characters of their shared field"},
     {"*", "*", "*"}},
};

class RealWorldPgn : public ::testing::TestWithParam<Fixture> {};

TEST_P(RealWorldPgn, ListImportReportAndPgnExtractAgree) {
    const Fixture& f = GetParam();
    ScratchDir dir;
    write_file(dir / "f.pgn", f.text);

    // The list and the import see the same games.
    auto listed = database::list_pgn_file(dir / "f.pgn");
    ASSERT_TRUE(std::holds_alternative<database::PgnListing>(listed));
    const auto& listing = std::get<database::PgnListing>(listed);
    EXPECT_EQ(listing.index.game_count(), f.listed);

    ImportRun run;
    run_import(run, dir / "f.pgn", dir.path());
    ASSERT_FALSE(run.result.failure.has_value()) << *run.result.failure;
    EXPECT_EQ(run.result.games_read, f.listed);
    EXPECT_EQ(run.result.written_games, f.written);
    std::vector<std::string> issues;
    std::int64_t skipped = 0;
    for (const ImportIssue& issue : run.result.issues) {
        issues.push_back("game " + std::to_string(issue.game) + " " + kind_text(issue.kind) + ": " +
                         issue.reason);
        if (issue.kind == ImportIssue::Kind::skipped) ++skipped;
    }
    EXPECT_EQ(run.result.games_written + skipped, f.listed);
    ASSERT_EQ(issues.size(), f.issues.size()) << ::testing::PrintToString(issues);
    for (std::size_t k = 0; k < issues.size(); ++k) {
        EXPECT_EQ(issues[k].substr(0, f.issues[k].size()), f.issues[k]);
    }
    // The report says how many games lost characters to the code page, hold
    // comment characters stored otherwise, and had names cut.
    struct Counted {
        std::vector<std::string> notes;
        std::int64_t ImportResult::*games;
        std::string (*summary)(std::int64_t);
    };
    const Counted reports[] = {
        {{replaced_text_note}, &ImportResult::games_with_replaced_text, &replaced_text_summary},
        {{altered_comment_note}, &ImportResult::games_with_altered_comments, &altered_comment_summary},
        {{players_cut_note, source_cut_note}, &ImportResult::games_with_cut_names, &cut_names_summary},
    };
    for (const Counted& c : reports) {
        std::vector<std::int64_t> noted;
        for (const ImportIssue& issue : run.result.issues) {
            if (std::find(c.notes.begin(), c.notes.end(), issue.reason) != c.notes.end() &&
                std::find(noted.begin(), noted.end(), issue.game) == noted.end())
                noted.push_back(issue.game);
        }
        const auto games = static_cast<std::int64_t>(noted.size());
        EXPECT_EQ(run.result.*c.games, games) << c.notes.front();
        const bool summarised =
            std::any_of(run.window.messages.begin(), run.window.messages.end(), [&](const std::string& message) {
                return message.find(c.summary(games)) != std::string::npos;
            });
        EXPECT_EQ(summarised, games > 0) << ::testing::PrintToString(run.window.messages);
    }

    // Results as stored, and as the list shows them.
    const auto records = read_pair(import_scratch_path(dir.path()));
    ASSERT_EQ(records.size(), f.results.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(export_result(records[k].header.result), f.results[k]) << "record " << k + 1;
        const auto game = static_cast<std::size_t>(f.written[k] - 1);
        const std::string shown = f.results[k] == "1/2-1/2" ? "1/2" : f.results[k];
        if (shown != "*" || !listing.values[game][7].empty()) {
            EXPECT_EQ(listing.values[game][7], shown) << "game " << game + 1;
        }
    }

    // Each game again on its own, as a click on the list converts it.
    for (std::int64_t n = 1; n <= f.listed; ++n) {
        ImportRun single;
        run_import(single, dir / "f.pgn", dir.path(), n);
        const bool wanted =
            std::find(f.written.begin(), f.written.end(), n) != f.written.end();
        EXPECT_EQ(single.result.wanted_written, wanted) << "game " << n;
    }

    if (!have_pgn_extract()) GTEST_SKIP() << "pgn-extract not found";
    const std::string counted = korvane::testing::run_in(
        dir.path(), std::string("'") + PGN_EXTRACT_EXECUTABLE +
                        "' -s -o out.pgn f.pgn 2>/dev/null; grep -c '^\\[Event ' out.pgn");
    EXPECT_EQ(std::stoll(counted), f.extract >= 0 ? f.extract : f.listed);
}

INSTANTIATE_TEST_SUITE_P(PgnImport, RealWorldPgn, ::testing::ValuesIn(fixtures),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Every character of Windows-1252 in a comment, in each comment code page:
// the import notes the game exactly when the PGN export of what it stored
// does not write the character back.
class CommentCharacters : public ::testing::TestWithParam<bool> {};

TEST_P(CommentCharacters, AreNotedExactlyWhenTheExportChangesThem) {
    const bool alt_page = GetParam();
    ScratchDir dir;
    std::string text;
    std::vector<unsigned char> characters;
    for (int c = 0x20; c <= 0xFF; ++c) {
        // Braces end the comment; five codes are no characters of Windows-1252.
        if (c == '{' || c == '}' || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            continue;
        characters.push_back(static_cast<unsigned char>(c));
        // One byte above ASCII alone on its line is no UTF-8: the line is read as Windows-1252.
        text += "[Event \"" + std::to_string(characters.size()) + "\"]\n\n1. e4 {a" +
                std::string(1, static_cast<char>(c)) + "b} e5 *\n\n";
    }
    write_file(dir / "f.pgn", text);
    ImportRun run;
    run_import(run, dir / "f.pgn", dir.path(), 0, alt_page);
    ASSERT_EQ(run.result.games_written, static_cast<std::int64_t>(characters.size()));
    chess::HeadlessWindow window;
    const ExportResult exported = run_export(import_scratch_path(dir.path()), dir / "out.pgn", window, {}, alt_page);
    ASSERT_EQ(exported.games_written, static_cast<std::int64_t>(characters.size()));
    const std::string out = read_file(dir / "out.pgn");
    std::size_t at = 0;
    std::int64_t changed = 0;
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const std::size_t open = out.find('{', at);
        const std::size_t close = out.find('}', open);
        ASSERT_NE(close, std::string::npos) << "game " << k + 1;
        const std::string written = out.substr(open + 1, close - open - 1);
        at = close + 1;
        const bool kept = written == "a" + std::string(1, static_cast<char>(characters[k])) + "b";
        const auto game = static_cast<std::int64_t>(k + 1);
        const bool noted =
            std::any_of(run.result.issues.begin(), run.result.issues.end(), [&](const ImportIssue& issue) {
                return issue.game == game && issue.reason == altered_comment_note;
            });
        EXPECT_EQ(noted, !kept) << "character " << static_cast<int>(characters[k]) << " written as \"" << written
                                << "\"";
        if (!kept) ++changed;
    }
    EXPECT_EQ(run.result.games_with_altered_comments, changed);
    EXPECT_GT(changed, 0);
}

INSTANTIATE_TEST_SUITE_P(PgnImport, CommentCharacters, ::testing::Values(false, true),
                         [](const auto& param_info) {
                             return std::string(param_info.param ? "AlternatePage" : "DefaultPage");
                         });

// A set-up game's ECO code never reads back as another code: it is not
// stored, and neither the export nor the reader of the record shows one.
TEST(RealWorldPgnExport, SetUpGameShowsNoEcoCode) {
    ScratchDir dir;
    write_file(dir / "f.pgn", fixtures[8].text);
    ImportRun run;
    run_import(run, dir / "f.pgn", dir.path());
    const auto records = read_pair(import_scratch_path(dir.path()));
    ASSERT_EQ(records.size(), 2U);
    const auto eco = [](const gamefiles::CbfRecord& r) {
        return gamefiles::eco_number_from_header(r.header.player_len_byte,
                                                 r.header.source_len_byte, r.header.flags);
    };
    EXPECT_EQ(eco(records[0]), 0);
    EXPECT_EQ(gamefiles::eco_text(eco(records[1])), "C48");
    chess::HeadlessWindow window;
    run_export(import_scratch_path(dir.path()), dir / "out.pgn", window);
    const auto tags = read_tag_sections(read_file(dir / "out.pgn"));
    ASSERT_EQ(tags.size(), 2U);
    EXPECT_EQ(tags[0].count("ECO"), 0U);
    EXPECT_EQ(tags[1].at("ECO"), "C48");
}

// Consecutive comments of one move are joined with one blank, the comment
// before the first move joins the first move's, and the export writes them.
TEST(RealWorldPgnExport, CommentsOfOneMoveAreJoined) {
    ScratchDir dir;
    write_file(dir / "f.pgn", fixtures[10].text);
    ImportRun run;
    run_import(run, dir / "f.pgn", dir.path());
    chess::HeadlessWindow window;
    run_export(import_scratch_path(dir.path()), dir / "out.pgn", window);
    const std::string text = read_file(dir / "out.pgn");
    EXPECT_NE(text.find("1.e4 $1 \r\n{before the first move first second third} \r\ne5 *"),
              std::string::npos)
        << text;
}

// A long comment and a long variation: no exported line passes 255
// characters, the comment's words come back in order, and the movetext
// lines of just over 70 characters stay as they are.
TEST(RealWorldPgnExport, LongLinesAreWrappedAtBlanks) {
    std::string words;
    for (int k = 0; k < 150; ++k) words += "word" + std::to_string(k) + " ";
    const std::string long_word(600, 'x');
    std::string variation = "(1... c5";
    const char* moves[] = {"2. Nf3 d6", "3. d4 cxd4", "4. Nxd4 Nf6", "5. Nc3 a6", "6. Be3 e5",
                           "7. Nb3 Be6", "8. f3 Be7", "9. Qd2 O-O", "10. O-O-O Nbd7", "11. g4 b5",
                           "12. g5 b4", "13. Ne2 Ne8", "14. f4 a5", "15. f5 a4", "16. Nbd4 exd4"};
    for (const char* m : moves) variation += std::string(" ") + m;
    variation += ")";
    ScratchDir dir;
    write_file(dir / "f.pgn", "[Event \"A\"]\n\n1. e4 {" + words + "} e5 {" + long_word + "} " +
                                  variation + " 2. Nf3 *\n");
    ImportRun run;
    run_import(run, dir / "f.pgn", dir.path());
    ASSERT_EQ(run.result.games_written, 1);
    chess::HeadlessWindow window;
    run_export(import_scratch_path(dir.path()), dir / "out.pgn", window);
    const std::string text = read_file(dir / "out.pgn");
    std::size_t longest = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find("\r\n", at), text.size());
        longest = std::max(longest, end - at);
        at = end + 2;
    }
    EXPECT_LE(longest, 255U);
    EXPECT_GT(longest, 200U);
    // Read back, the comment has its words in order.
    ScratchDir again;
    write_file(again / "f.pgn", text);
    ImportRun reread;
    run_import(reread, again / "f.pgn", again.path());
    const auto records = read_pair(import_scratch_path(again.path()));
    ASSERT_EQ(records.size(), 1U);
    const std::string block(records[0].comments_block.begin(), records[0].comments_block.end());
    EXPECT_NE(block.find(words.substr(0, words.size() - 1)), std::string::npos);
    // The variation's lines keep the composition of lines just over 70.
    EXPECT_NE(text.find("( 1...c5 2.Nf3 d6 3.d4 cxd4 4.Nxd4 Nf6 5.Nc3 a6 6.Be3 e5 7.Nb3 Be6 8.f3 "
                        "\r\nBe7 "),
              std::string::npos)
        << text;
}

// The private folder is checked before the first game is read.
TEST(RealWorldPgnImport, AnOutputFolderThatCannotBeWrittenIsFoundFirst) {
    ScratchDir dir;
    write_file(dir / "f.pgn", "[Event \"A\"]\n\n1. e4 *\n");
    ImportRun run;
    run_import(run, dir / "f.pgn", dir / "missing");
    ASSERT_TRUE(run.result.failure.has_value());
    EXPECT_EQ(run.result.failure->rfind("Cannot write file:", 0), 0U) << *run.result.failure;
    EXPECT_EQ(run.result.games_read, 0);
    EXPECT_EQ(run.progress.progress_value, 0);
}

}  // namespace
}  // namespace korvane::pgn
