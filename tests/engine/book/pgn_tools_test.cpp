// The PGN reader and tools, the ECO table and the PGN game log, through the
// vlek binary in a fresh folder, with pgn-extract as the oracle.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../protocol/vlek_runner.h"

namespace vlek_test {
namespace {

// Both data paths hang off the shared-data root; every test that reads them first calls
// SKIP_WITHOUT_SHARED_DATA so a checkout without that data skips rather than fails.
const std::string samples = std::string(KORVANE_SHARED_DATA) + "/pgn/samples";
const std::string masters_folder = std::string(KORVANE_SHARED_DATA) + "/pgn/masters";

// Runs a shell command through popen and returns everything it wrote to stdout, read in 64 KiB
// chunks until fread returns 0. A failed popen gives an empty string, the exit status from pclose
// is dropped, and stderr is only silenced where the command redirects it.
std::string tool_output(const std::string& command) {
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Splits on '\n' with getline, so a trailing newline adds no empty last element, while any '\r'
// stays on its line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string lower(std::string s) {
    // The char goes through unsigned char before tolower, because passing a negative char value to
    // tolower is undefined.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// pgn-extract's main lines as joined coordinate moves, one per game with moves.
std::vector<std::string> oracle_lines(const std::string& file) {
    // pgn-extract prints each game's main line as space-separated UCI moves with no tags, and
    // games are separated by blank lines. Its stderr is thrown away so only games reach the
    // parser.
    const std::string text = tool_output("'" PGN_EXTRACT "' -s -Wuci --notags '" + file + "' 2>/dev/null");
    std::vector<std::string> games;
    std::string current;
    // The extra blank lines guarantee the last game is followed by an empty line and so gets
    // pushed, even when the tool's output has no trailing blank line.
    for (const std::string& line : split_lines(text + "\n\n")) {
        if (line.empty()) {
            if (!current.empty()) games.push_back(current);
            current.clear();
            continue;
        }
        std::istringstream words(line);
        std::string w;
        // Result tokens are dropped and the remaining moves are lowercased and concatenated with
        // no separator. For example, "e2e4 e7e5 1-0" becomes "e2e4e7e5", the same shape as a line
        // of moves.txt.
        while (words >> w)
            if (w != "*" && w != "1-0" && w != "0-1" && w != "1/2-1/2") current += lower(w);
    }
    return games;
}

TEST(PgnTools, SampleFilesReadAsPgnExtractReadsThem) {
    SKIP_WITHOUT_SHARED_DATA();
    for (const char* name : {"lichess-100", "irregular"}) {
        VlekRun vlek;
        const std::string file = samples + "/" + name + ".pgn";
        // The ini file runs dervin_pgn to write one line of coordinate moves per game into
        // moves.txt, then book_parse on the same file; the cut-game reports counted below come
        // from this run's output.
        vlek.write_file("t.ini", "dervin_pgn " + file + " moves.txt h n n\nbook_parse " + file +
                                     "\nquit\n");
        const std::string out = vlek.run("", "t.ini");
        EXPECT_EQ(vlek.exit_status, 0) << name;
        std::set<std::string> ours;
        // A set collapses duplicate games, so the size check further down counts distinct move
        // lines.
        for (const std::string& line : split_lines(vlek.read_file("moves.txt")))
            ours.insert(lower(line));
        const auto oracle = oracle_lines(file);
        ASSERT_FALSE(oracle.empty()) << name;
        // Every game pgn-extract reads is ours too (where pgn-extract stops
        // early, at a null move in a variation, ours runs on).
        for (const std::string& line : oracle) {
            bool found = false;
            for (const std::string& o : ours)
                if (o.rfind(line, 0) == 0) found = true;
            EXPECT_TRUE(found) << name << ": " << line;
        }
        // Each cut game is named with its reason and line.
        const std::regex cut(R"(bad move in (PGN|book) for side \d "[^"]*": .+ nmoves \d+ line \d+)");
        const auto cuts = std::distance(std::sregex_iterator(out.begin(), out.end(), cut),
                                        std::sregex_iterator());
        // The clean sample must read with no cuts and give exactly the oracle's 100 games as a
        // set.
        if (std::string(name) == "lichess-100") {
            EXPECT_EQ(cuts, 0) << out;
            EXPECT_EQ(ours.size(), 100u);
            EXPECT_EQ(oracle.size(), 100u);
            std::set<std::string> expected(oracle.begin(), oracle.end());
            EXPECT_EQ(ours, expected);
        } else {
            // Stray text before the first game and a null move in a main line.
            EXPECT_EQ(cuts, 4) << out;
            EXPECT_NE(out.find("\"some\""), std::string::npos);
            EXPECT_NE(out.find("\"--\""), std::string::npos);
        }
        // Both samples must end with the summary line reporting the game count.
        EXPECT_NE(out.find(" lines: ngames = "), std::string::npos);
    }
}

TEST(PgnTools, ReaderSkipsCommentsVariationsAndEscapesInAnyOrder) {
    struct Case {
        const char* name;
        std::string pgn;
        const char* moves;
    };
    // Each case is one game whose expected output is its main line as one string. In "numbers
    // glued", the result "*" stuck to "a6" must still yield a7a6 as the last move.
    const std::vector<Case> cases = {
        {"variation then comment", "1. e4 (1. d4 d5) {after} e5 2. Nf3 *\n", "e2e4e7e5g1f3"},
        {"comment inside variation", "1. e4 (1. d4 {a (b} d5) e5 *\n", "e2e4e7e5"},
        {"semicolon and percent",
         "1. e4 ; a comment (not a variation\n% escaped line\n1... e5 *\n", "e2e4e7e5"},
        {"bom and crlf", "\xEF\xBB\xBF[Event \"x\"]\r\n\r\n1. e4 e5\r\n2. Nf3 *\r\n",
         "e2e4e7e5g1f3"},
        {"numbers glued", "1.e4 1...e5 2.Nf3 Nc6 3.Bb5 a6*\n", "e2e4e7e5g1f3b8c6f1b5a7a6"},
        {"nags and annotations", "1. e4! $1 e5?? 2. Nf3!? *\n", "e2e4e7e5g1f3"},
    };
    for (const Case& c : cases) {
        // A fresh VlekRun per case keeps one case's out.txt from leaking into the next.
        VlekRun vlek;
        vlek.write_file("in.pgn", c.pgn);
        vlek.run("dervin_pgn in.pgn out.txt h n n\nquit\n");
        EXPECT_EQ(lower(vlek.read_file("out.txt")), std::string(c.moves) + "\n") << c.name;
    }
}

TEST(PgnTools, RefusedFenAndOverlongGamesAreReportedAndSkipped) {
    VlekRun vlek;
    std::string long_game = "[Event \"long\"]\n\n";
    // Knights hop out and back, so every move stays legal: 250 rounds of 4 half-moves make 1000,
    // above the 960 limit the report names.
    for (int i = 0; i < 250; ++i) long_game += "Nf3 Nf6 Ng1 Ng8 ";
    long_game += "*\n\n";
    // The first game's FEN has no kings at all, which the reader refuses before reading its moves.
    vlek.write_file("in.pgn", "[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *\n\n" + long_game +
                                  "[Event \"ok\"]\n\n1. d4 *\n");
    const std::string out = vlek.run("dervin_pgn in.pgn out.txt h n n\nquit\n");
    EXPECT_NE(out.find("game 1 skipped: FEN refused (not exactly one king of each colour)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("game 2 has more than 960 half-moves: cut at line "), std::string::npos)
        << out;
    const auto lines = split_lines(vlek.read_file("out.txt"));
    // out.txt must hold three lines, the last of which is the third game's single move.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "d2d4");
}

TEST(PgnTools, ReadPgnLoadsTheNthGameOrLeavesTheBoard) {
    VlekRun vlek;
    vlek.write_file("two.pgn", "[Event \"a\"]\n\n1. e4 e5 *\n\n[Event \"b\"]\n\n1. d4 d5 2. c4 *\n");
    const std::string out =
        vlek.run("force\nNf3\nread_pgn two.pgn 3\nfen\nread_pgn two.pgn 2\nfen\nquit\n");
    EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("[Event \"b\"]\n"), std::string::npos);
    EXPECT_NE(out.find("rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq - 0 2\n"),
              std::string::npos)
        << out;
}

TEST(PgnTools, RqPgnDropsGoodMarksOnly) {
    VlekRun vlek;
    vlek.write_file("in.pgn", "[Event \"x\"]\n\n1. e4! e5!! 2. Nf3?! Nc6? 3. Bb5?? a6!? *\n");
    vlek.run("rq_pgn in.pgn out.pgn\nquit\n");
    EXPECT_EQ(vlek.read_file("out.pgn"), "[Site \"\"]\n\ne4 e5!! Nf3?! Nc6? Bb5?? a6!? \n\n");
}

TEST(EcoTable, RegeneratingItChangesNothing) {
    SKIP_WITHOUT_SHARED_DATA();
    VlekRun vlek;
    const std::string eco = std::string(KORVANE_SHARED_DATA) + "/eco/";
    // The generator rebuilds lines.pgn from the five tsv files; the result must match the
    // committed eco_lines.pgn byte for byte.
    tool_output("'" VLEK_ECO_PGN "' '" + (vlek.dir() / "lines.pgn").string() + "' " + eco +
                "a.tsv " + eco + "b.tsv " + eco + "c.tsv " + eco + "d.tsv " + eco + "e.tsv");
    const std::string committed_lines = tool_output("cat '" SOURCE_DIR "/engine/book/eco_lines.pgn'");
    ASSERT_FALSE(committed_lines.empty());
    EXPECT_TRUE(vlek.read_file("lines.pgn") == committed_lines);
    // With option e, dervin_pgn turns the committed lines into table rows, which must match the
    // committed include file, 3808 lines long.
    vlek.run("dervin_pgn " SOURCE_DIR "/engine/book/eco_lines.pgn rows.inc e\nquit\n");
    const std::string committed_rows = tool_output("cat '" SOURCE_DIR "/engine/book/eco_table.inc'");
    EXPECT_TRUE(vlek.read_file("rows.inc") == committed_rows);
    EXPECT_EQ(std::count(committed_rows.begin(), committed_rows.end(), '\n'), 3808);
}

TEST(EcoTable, OpeningNamesAsTheGameGoes) {
    VlekRun vlek;
    // The same eco command answers "ECO:" in plain mode and "telluser" once xboard mode is on.
    const std::string out = vlek.run("force\ne4\nc5\neco\nxboard\neco\nquit\n");
    EXPECT_NE(out.find("ECO: B20 Sicilian Defense\n"), std::string::npos) << out;
    EXPECT_NE(out.find("telluser B20 Sicilian Defense\n"), std::string::npos) << out;
}

TEST(EcoTable, DervinAddsTheTagsPgnExtractGives) {
    SKIP_WITHOUT_SHARED_DATA();
    VlekRun vlek;
    const std::string first = (vlek.dir() / "first200.pgn").string();
    // pgn-extract picks the first 200 games of all master files concatenated, so both sides read
    // the same input.
    tool_output("cat '" + masters_folder + "'/*.pgn | '" PGN_EXTRACT "' -s --selectonly 1:200 -o '" +
                first + "'");
    vlek.run("dervin_pgn first200.pgn ours.pgn p\nquit\n");
    const std::string theirs = tool_output("'" PGN_EXTRACT "' -s -e" SOURCE_DIR
                                           "/engine/book/eco_lines.pgn '" + first + "'");
    // Each "[Event " line opens a new game entry, and that game's ECO, Opening and Variation tag
    // lines are appended joined by '|'. Comparing the vectors checks the tags game by game, in
    // order.
    const auto tags = [](const std::string& pgn) {
        std::vector<std::string> games;
        for (const std::string& line : split_lines(pgn)) {
            if (line.rfind("[Event ", 0) == 0) games.emplace_back();
            if (line.rfind("[ECO ", 0) == 0 || line.rfind("[Opening ", 0) == 0 ||
                line.rfind("[Variation ", 0) == 0)
                games.back() += line + "|";
        }
        return games;
    };
    const auto ours = tags(vlek.read_file("ours.pgn"));
    ASSERT_EQ(ours.size(), 200u);
    EXPECT_EQ(ours, tags(theirs));
}

// The PGN game log.
TEST(GameLog, OneHalfMoveIsNeitherWrittenNorCounted) {
    VlekRun vlek;
    // The first game has only e4 before new, so it is neither written nor given a round. The e4 e5
    // draw becomes round 1, and d4 d5, ended by new with no result, becomes round 2.
    vlek.run("sgames g.pgn\nforce\ne4\nnew\nforce\ne4\ne5\nresult 1/2-1/2 {Draw by repetition}\n"
             "new\nforce\nd4\nd5\nnew\nquit\n");
    const std::string pgn = vlek.read_file("g.pgn");
    EXPECT_EQ(count_of(pgn, "[Event "), 2) << pgn;
    EXPECT_NE(pgn.find("[Round \"1\"]\n"), std::string::npos);
    EXPECT_NE(pgn.find("[Round \"2\"]\n"), std::string::npos);
    EXPECT_NE(pgn.find("[Result \"1/2-1/2\"]\n"), std::string::npos);
    EXPECT_NE(pgn.find("{Draw by repetition} 1/2-1/2\n\n"), std::string::npos) << pgn;
    // The PGN reads back in pgn-extract with both games.
    vlek.write_file("check.sh", "'" PGN_EXTRACT "' -s -Wuci --notags g.pgn\n");
    const std::string back = tool_output("cd '" + vlek.dir().string() + "' && sh check.sh");
    EXPECT_NE(back.find("e2e4 e7e5 1/2-1/2"), std::string::npos) << back;
    EXPECT_NE(back.find("d2d4 d7d5 *"), std::string::npos) << back;
}

TEST(GameLog, SetUpGameStartsWithItsMoveNumberAndIsNotLogged) {
    VlekRun vlek;
    const std::string out =
        vlek.run("sgames g.pgn\nsetboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 7\nforce\nKd7\nKd2\nml\n"
                 "new\nquit\n");
    EXPECT_NE(out.find("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 7\"]\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("7...Kd7 {0s} 8. Kd2 {0s} *"), std::string::npos) << out;
    EXPECT_EQ(vlek.read_file("g.pgn"), "");
}

// A set-up game from move 1 carries all six FEN fields in its tag, and the
// header with its moves reads back in pgn-extract.
TEST(GameLog, SetUpGameFromMoveOneHasAFullFenTag) {
    VlekRun vlek;
    const std::string out =
        vlek.run("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nforce\ne4\nKd7\nml\nquit\n");
    const std::string tag = "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n";
    const std::size_t header = out.find("[Event ");
    ASSERT_NE(out.find(tag), std::string::npos) << out;
    ASSERT_NE(header, std::string::npos) << out;
    const std::size_t end = out.find(" *", header);
    ASSERT_NE(end, std::string::npos) << out;
    // The slice runs from the header to the end of " *" (end + 2) plus a newline, so pgn-extract
    // gets one whole game.
    vlek.write_file("ml.pgn", out.substr(header, end + 2 - header) + "\n");
    vlek.write_file("check.sh", "'" PGN_EXTRACT "' -s -Wuci --notags ml.pgn\n");
    const std::string back = tool_output("cd '" + vlek.dir().string() + "' && sh check.sh");
    EXPECT_NE(back.find("e2e4 e8d7 *"), std::string::npos) << back;
}

TEST(GameLog, UndoneMovesAreNotLogged) {
    VlekRun vlek;
    // remove takes back the last two half-moves, Nf3 and Nc6, so only e4 e5 reach the log.
    vlek.run("sgames g.pgn\nforce\ne4\ne5\nNf3\nNc6\nremove\nresult *\nquit\n");
    const std::string pgn = vlek.read_file("g.pgn");
    EXPECT_NE(pgn.find("1. e4 {0s} e5 {0s} *"), std::string::npos) << pgn;
    EXPECT_EQ(pgn.find("Nf3"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Event \"Computer chess game "), std::string::npos);
}

// The time control in the Event and Timecontrol tags keeps the increment
// as the level command gave it, fractions of a second included.
TEST(GameLog, TimeControlKeepsTheIncrementAsGiven) {
    // Each pair maps a level command to the control string: moves, base seconds, increment with
    // '+', then two zeros. For example, "level 0 0:30 0.2" gives a base of 30 s and keeps "+0.2"
    // as typed, and "level 0 1 0.25" gives 60 s.
    const std::pair<const char*, const char*> cases[] = {
        {"level 0 0:30 0.2", "0 30 +0.2 0 0"},
        {"level 0 1 0.25", "0 60 +0.25 0 0"},
        {"level 0 2 12", "0 120 +12 0 0"},
        {"level 40 5 0", "40 300 +0 0 0"},
    };
    for (const auto& [level, control] : cases) {
        SCOPED_TRACE(level);
        VlekRun vlek;
        vlek.run(std::string("xboard\nprotover 2\nnew\n") + level +
                 "\nsgames g.pgn\nforce\ne2e4\ne7e5\nresult 1-0\nquit\n");
        const std::string pgn = vlek.read_file("g.pgn");
        EXPECT_NE(pgn.find("[Event \"Computer chess game " + std::string(control) + "\"]\n"),
                  std::string::npos)
            << pgn;
        EXPECT_NE(pgn.find("[Timecontrol \"" + std::string(control) + "\"]\n"), std::string::npos)
            << pgn;
    }
}

TEST(GameLog, TagValuesAreEscaped) {
    VlekRun vlek;
    // The event value carries quotes and a backslash; in the tag each must appear escaped as \"
    // and \\. Only the prefix is checked, since more text follows the value.
    vlek.run("sgames g.pgn\nevent A \"quoted\" \\ event\nforce\ne4\ne5\nresult 1-0\nquit\n");
    const std::string pgn = vlek.read_file("g.pgn");
    EXPECT_NE(pgn.find("[Event \"A \\\"quoted\\\" \\\\ event "), std::string::npos) << pgn;
}

// Learned positions through the binary.
TEST(Learning, AFreshFolderGetsEmptyLearnFiles) {
    VlekRun vlek;
    const std::string out = vlek.run("quit\n");
    // A fresh folder must announce position learning and create learnpos.bin: 128 bytes with a tag
    // at offset 16 and, read little-endian, the first two bytes equal to 10000. learnpos.vlk must
    // be created empty.
    EXPECT_NE(out.find("pos_learn = 1\ncreated empty binary learn file\n"), std::string::npos);
    const std::string bin = vlek.read_file("learnpos.bin");
    ASSERT_EQ(bin.size(), 128u);
    EXPECT_EQ(bin.compare(16, 10, std::string("vleklearn\0", 10)), 0);
    EXPECT_EQ(static_cast<unsigned char>(bin[0]) | static_cast<unsigned char>(bin[1]) << 8, 10000);
    EXPECT_TRUE(std::filesystem::exists(vlek.dir() / "learnpos.vlk"));
    EXPECT_EQ(vlek.read_file("learnpos.vlk"), "");
}

TEST(Learning, ABadLearnFileIsKeptAsideAndMadeAnew) {
    VlekRun vlek;
    // 128 bytes of 'x' do not pass the file check; the old bytes are kept untouched in
    // learnpos.bin.bad and a new 128-byte file is made.
    vlek.write_file("learnpos.bin", std::string(128, 'x'));
    const std::string out = vlek.run("quit\n");
    EXPECT_NE(out.find("\"learnpos.bin\" is damaged"), std::string::npos) << out;
    EXPECT_EQ(vlek.read_file("learnpos.bin.bad"), std::string(128, 'x'));
    EXPECT_EQ(vlek.read_file("learnpos.bin").size(), 128u);
}

TEST(Learning, ImportPosReplaysTheTextFile) {
    VlekRun vlek;
    vlek.write_file("old.vlk",
                    "9 -120 Nf3 rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n"
                    "7 -80 Qh5 rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2\n"
                    "garbage line\n");
    const std::string out = vlek.run("import_pos old.vlk\nquit\n");
    // Nf3 is not Black's move: refused with the garbage.
    EXPECT_EQ(count_of(out, "Error importing position "), 2) << out;
    // Only the Qh5 line is imported, so the binary grows by one 16-byte record.
    EXPECT_EQ(vlek.read_file("learnpos.bin").size(), 128u + 16u);
    // The next start plants the record into the hash table.
    VlekRun again;
    // A new folder holding only that binary must load its single record at startup.
    again.write_file("learnpos.bin", vlek.read_file("learnpos.bin"));
    EXPECT_NE(again.run("quit\n").find("Stored 1 learned positions into hash table"),
              std::string::npos);
}

}  // namespace
}  // namespace vlek_test
