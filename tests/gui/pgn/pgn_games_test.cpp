#include "pgn/pgn_games.h"

#include <gtest/gtest.h>
#include "shared_data.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "scratch_dir.h"

namespace korvane::pgn {
namespace {

using korvane::testing::ScratchDir;
using korvane::testing::write_file;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

std::vector<PgnGame> read_games(const std::filesystem::path& path) {
    auto opened = PgnGameReader::open(path);
    EXPECT_TRUE(std::holds_alternative<PgnGameReader>(opened));
    auto& reader = std::get<PgnGameReader>(opened);
    std::vector<PgnGame> games;
    PgnGame game;
    while (reader.next_game(game)) games.push_back(game);
    EXPECT_EQ(reader.error(), "");
    return games;
}

// Joins lines with a line end.
std::string join(const Lines& lines, std::string_view end) {
    std::string out;
    for (const auto& line : lines) out += line + std::string(end);
    return out;
}

TEST(GameStartLine, ATagAfterBlanksNulsAndByteOrderMarks) {
    EXPECT_TRUE(is_game_start_line("[Event \"x\"]"));
    EXPECT_TRUE(is_game_start_line("[White \"x\"]"));
    EXPECT_TRUE(is_game_start_line("[EventDate \"2000.01.01\"]"));
    EXPECT_TRUE(is_game_start_line(" [Event \"x\"]"));
    EXPECT_TRUE(is_game_start_line(std::string("\0[Event \"x\"]", 12)));
    EXPECT_TRUE(is_game_start_line("\xEF\xBB\xBF[Event \"x\"]"));
    EXPECT_FALSE(is_game_start_line("1. e4 e5"));
    EXPECT_FALSE(is_game_start_line("   "));
    EXPECT_FALSE(is_game_start_line(""));
}

// A file with stray text, an "[EventDate" tag, a blank line in a comment and
// no blank line before the next game or at the end.
const Lines sample = {
    "stray text before the first game",  // 1
    "",                                  // 2
    "[Event \"One\"]",                   // 3  game 1
    "[EventDate \"2000.01.01\"]",        // 4
    "",                                  // 5
    "1. e4 {a comment",                  // 6
    "",                                  // 7  blank line inside the comment
    "still the comment} e5 1-0",         // 8
    "[Event \"Two\"]",                   // 9  game 2, no blank line before it
    "[White \"W\"]",                     // 10
    "",                                  // 11
    "1. d4 *",                           // 12 no final line end or blank line
};

TEST(PgnGameReader, BoundariesAndLineNumbersWithEveryLineEnd) {
    for (std::string_view end : {"\n", "\r\n", "\r"}) {
        ScratchDir dir;
        std::string content = join(sample, end);
        content.resize(content.size() - end.size());  // the last line has no line end
        write_file(dir / "g.pgn", content);
        const auto games = read_games(dir / "g.pgn");
        ASSERT_EQ(games.size(), 2u);
        EXPECT_EQ(games[0].number, 1);
        EXPECT_EQ(games[0].first_line, 3);
        EXPECT_EQ(games[0].lines, Lines(sample.begin() + 2, sample.begin() + 8));
        EXPECT_EQ(games[1].number, 2);
        EXPECT_EQ(games[1].first_line, 9);
        EXPECT_EQ(games[1].lines, Lines(sample.begin() + 8, sample.end()));

        auto indexed = index_pgn_headers(dir / "g.pgn");
        ASSERT_TRUE(std::holds_alternative<PgnGameIndex>(indexed));
        const auto& index = std::get<PgnGameIndex>(indexed);
        EXPECT_EQ(index.game_count(), 2);
        EXPECT_EQ(index.pgn_game_line, (std::vector<std::int64_t>{3, 9}));
        EXPECT_EQ(index.line_of_game(2), 9);
    }
}

TEST(PgnGameReader, FilesWithoutGames) {
    for (std::string content : {"", "\n\n", "no games here\n% an escape line\n"}) {
        ScratchDir dir;
        write_file(dir / "g.pgn", content);
        EXPECT_TRUE(read_games(dir / "g.pgn").empty());
        auto indexed = index_pgn_headers(dir / "g.pgn");
        ASSERT_TRUE(std::holds_alternative<PgnGameIndex>(indexed));
        EXPECT_EQ(std::get<PgnGameIndex>(indexed).game_count(), 0);
    }
}

TEST(PgnGameReader, SeekFindsTheSameGameAsReadingInOrder) {
    ScratchDir dir;
    Lines lines = {"junk"};
    for (int g = 1; g <= 30; ++g) {
        lines.push_back("[Event \"E" + std::to_string(g) + "\"]");
        lines.push_back("");
        for (int k = 0; k <= g % 4; ++k) lines.push_back("1. e4 e5 " + std::to_string(k));
        if (g % 5 != 0) lines.push_back("");
    }
    write_file(dir / "g.pgn", join(lines, "\r"));
    const auto games = read_games(dir / "g.pgn");
    ASSERT_EQ(games.size(), 30u);
    auto indexed = index_pgn_headers(dir / "g.pgn");
    const auto& index = std::get<PgnGameIndex>(indexed);
    for (std::int64_t n = 1; n <= index.game_count(); ++n) {
        auto opened = PgnGameReader::open(dir / "g.pgn");
        auto& reader = std::get<PgnGameReader>(opened);
        ASSERT_EQ(reader.seek_game(n, index.line_of_game(n)), std::nullopt);
        PgnGame game;
        ASSERT_TRUE(reader.next_game(game));
        EXPECT_EQ(game.number, n);
        EXPECT_EQ(game.first_line, games[static_cast<std::size_t>(n - 1)].first_line);
        EXPECT_EQ(game.lines, games[static_cast<std::size_t>(n - 1)].lines);
        // Reading on gives the next game with its own number.
        if (n < index.game_count()) {
            ASSERT_TRUE(reader.next_game(game));
            EXPECT_EQ(game.number, n + 1);
        }
    }
}

TEST(PgnGameReader, SeekIntoAChangedFileSaysSo) {
    ScratchDir dir;
    write_file(dir / "g.pgn", "[Event \"a\"]\n\n1. e4 *\n");
    struct Case {
        std::int64_t game, line;
    };
    for (const Case c : {Case{1, 2}, Case{2, 10}, Case{1, 0}}) {
        auto opened = PgnGameReader::open(dir / "g.pgn");
        auto& reader = std::get<PgnGameReader>(opened);
        const auto error = reader.seek_game(c.game, c.line);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("game " + std::to_string(c.game)), std::string::npos) << *error;
    }
}

// Where games begin in files that nobody here wrote: games without Event
// tags, tags before the Event tag, files joined with cat, a tag in a comment.
// pgn-extract reads the same number of games from each.
struct BoundaryCase {
    const char* name;
    std::string content;
    // (line, column) of each game's start.
    std::vector<std::pair<std::int64_t, std::int64_t>> starts;
};

const BoundaryCase boundary_cases[] = {
    {"NoEventTags",
     "[White \"a\"]\n[Black \"b\"]\n\n1. e4 e5 1-0\n\n[White \"c\"]\n\n1. d4 0-1\n",
     {{1, 0}, {6, 0}}},
    {"TagsBeforeEvent",
     "[Event \"A\"]\n\n1. e4 1-0\n\n[White \"W2\"]\n[Black \"B2\"]\n[Result \"0-1\"]\n"
     "[Event \"B\"]\n\n1. d4 0-1\n",
     {{1, 0}, {5, 0}}},
    {"NoTagsAtAll", "1. e4 e5 *\n\n1. d4 d5 *\n\n1. c4 *\n", {{1, 0}, {3, 0}, {5, 0}}},
    {"MidFileGameWithoutTags",
     "[Event \"A\"]\n\n1. e4 1-0\n\n1. d4 d5 0-1\n\n[Event \"C\"]\n\n1. c4 *\n",
     {{1, 0}, {5, 0}, {7, 0}}},
    {"ByteOrderMarkBeforeTag", "[Event \"A\"]\n\n1. e4 1-0\n\xEF\xBB\xBF[Event \"B\"]\n\n1. d4 0-1\n",
     {{1, 0}, {4, 0}}},
    {"Latin1ByteOrderMarkBeforeTag",
     "[Event \"A\xE9\"]\n\n1. e4 1-0\n\xEF\xBB\xBF[Event \"B\xE9\"]\n\n1. d4 0-1\n",
     {{1, 0}, {4, 3}}},
    {"BlankBeforeTag", "[Event \"A\"]\n\n1. e4 1-0\n [Event \"B\"]\n\n1. d4 0-1\n", {{1, 0}, {4, 1}}},
    {"NulBeforeTag", "[Event \"A\"]\n\n1. e4 1-0\n\0[Event \"B\"]\n\n1. d4 0-1\n"s,
     {{1, 0}, {4, 1}}},
    {"ResultThenTagOnOneLine", "[Event \"A\"]\n\n1. e4 1-0[Event \"B\"]\n\n1. d4 0-1\n",
     {{1, 0}, {3, 9}}},
    {"JoinedWithoutFinalLineEnd", "[Event \"A\"]\n\n1. e4 e5 *[Event \"B\"]\n\n1. d4 0-1",
     {{1, 0}, {3, 10}}},
    {"TagInsideComment", "[Event \"A\"]\n\n1. e4 {\n[Event \"x\"] } e5 *\n", {{1, 0}}},
    {"TaglessGameAndTagOnOneLine", "1. e4 1-0\n1. d4 0-1[Event \"C\"]\n\n1. c4 *\n",
     {{1, 0}, {2, 0}, {2, 9}}},
    {"TagSectionsWithoutMovesJoin",
     "[Event \"A\"]\n[White \"x\"]\n\n[Event \"B\"]\n[White \"y\"]\n\n1. e4 e5 *\n", {{1, 0}}},
    // What follows a result marker on its line: glyphs, comments and other
    // words leave it the last word; a move does not.
    {"ResultThenGlyphAndComment", "1. e4 e5 1-0 $1 {end}\n1. d4 d5 *\n", {{1, 0}, {2, 0}}},
    {"ResultThenGlyphWithADot", "1. e4 e5 1-0 $12.\n1. d4 d5 *\n", {{1, 0}, {2, 0}}},
    {"ResultThenRestOfLineComment", "1. e4 1-0 ; a comment\n1. c4 *\n", {{1, 0}, {2, 0}}},
    {"ResultInsideACommentIsNoResult", "[Event \"A\"]\n\n1. e4 {1-0}\n1... e5 *\n", {{1, 0}}},
    {"MoveAfterResultOnOneLine", "[Event \"A\"]\n\n1. e4 1-0 2. d4\n3. c4 *\n", {{1, 0}}},
    // A tag value may hold "]" and escaped quotes and backslashes: the tag
    // ends at the "]" after its closing quote, and the next tag on the line
    // belongs to the same game.
    {"TagValuesWithBracketsAndEscapes",
     "[Event \"a long ] value with \\\"quotes\\\" ]\"][Site \"back\\\\\"] [Round \"1\"]\n\n1. e4 *\n"
     "[Event \"B\"]\n\n1. d4 *\n",
     {{1, 0}, {4, 0}}},
    {"StrayTextBeforeTheFirstGame", "some garbage here\n\n[Event \"A\"]\n\n1. e4 *\n", {{3, 0}}},
};

class Boundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(Boundaries, StartsSeekAndPgnExtractAgree) {
    const BoundaryCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "g.pgn", c.content);
    const auto games = read_games(dir / "g.pgn");
    std::vector<std::pair<std::int64_t, std::int64_t>> starts;
    for (const auto& game : games) starts.emplace_back(game.first_line, game.first_column);
    EXPECT_EQ(starts, c.starts);
    for (const auto& game : games) {
        ASSERT_FALSE(game.lines.empty());
        EXPECT_EQ(game.lines.front().find_first_of(std::string("\0\xEF", 2)), std::string::npos)
            << "game " << game.number << " keeps what stood before its tag";
    }

    // Every game is found again from the index, with and without its column.
    auto indexed = index_pgn_headers(dir / "g.pgn");
    ASSERT_TRUE(std::holds_alternative<PgnGameIndex>(indexed));
    const auto& index = std::get<PgnGameIndex>(indexed);
    ASSERT_EQ(index.game_count(), static_cast<std::int64_t>(games.size()));
    for (std::int64_t n = 1; n <= index.game_count(); ++n) {
        for (const std::int64_t column : {index.column_of_game(n), std::int64_t{-1}}) {
            const bool shared = (n > 1 && index.line_of_game(n - 1) == index.line_of_game(n)) ||
                                (n < index.game_count() &&
                                 index.line_of_game(n + 1) == index.line_of_game(n));
            if (column < 0 && shared) continue;  // two games on one line need the column
            auto opened = PgnGameReader::open(dir / "g.pgn");
            auto& reader = std::get<PgnGameReader>(opened);
            ASSERT_EQ(reader.seek_game(n, index.line_of_game(n), column), std::nullopt);
            PgnGame game;
            ASSERT_TRUE(reader.next_game(game));
            EXPECT_EQ(game.number, n);
            EXPECT_EQ(game.lines, games[static_cast<std::size_t>(n - 1)].lines) << "game " << n;
        }
    }

    // pgn-extract writes every game it reads with an Event tag.
    const std::string oracle = PGN_EXTRACT_EXECUTABLE;
    if (oracle.empty() || !std::filesystem::exists(oracle)) GTEST_SKIP() << "no pgn-extract";
    const std::string counted = korvane::testing::run_in(
        dir.path(), "'" + oracle + "' -s -o out.pgn g.pgn 2>/dev/null; grep -c '^\\[Event ' out.pgn");
    EXPECT_EQ(std::stoll(counted), static_cast<std::int64_t>(games.size()));
}

INSTANTIATE_TEST_SUITE_P(PgnGameReader, Boundaries, ::testing::ValuesIn(boundary_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PgnGameReader, CommentsAndTagsAtEveryPlaceOfALine) {
    // The boundary scan looks for "{", ";" and "[" eight bytes at a time:
    // put each at every place after a result marker. A move in the comment
    // must not count, and the tag begins the next game where it stands.
    ScratchDir dir;
    for (std::size_t pad = 0; pad <= 17; ++pad) {
        const std::string head = "1. e4 1-0" + std::string(pad, ' ');
        for (const std::string& after : {"{ e5 }"s, "; e5"s}) {
            write_file(dir / "g.pgn", head + after + "\n1. d4 *\n");
            const auto games = read_games(dir / "g.pgn");
            ASSERT_EQ(games.size(), 2u) << pad << after;
            EXPECT_EQ(games[1].first_line, 2) << pad << after;
        }
        write_file(dir / "g.pgn", head + "[Event \"B\"]\n1. d4 *\n");
        const auto games = read_games(dir / "g.pgn");
        ASSERT_EQ(games.size(), 2u) << pad;
        EXPECT_EQ(games[1].first_line, 1);
        EXPECT_EQ(games[1].first_column, static_cast<std::int64_t>(head.size()));
        EXPECT_EQ(games[0].lines, (Lines{head})) << pad;
    }
}

TEST(PgnGameReader, TagsBeforeTheEventTagStayWithTheirGame) {
    ScratchDir dir;
    write_file(dir / "g.pgn",
               "[Event \"A\"]\n[White \"W1\"]\n\n1. e4 1-0\n\n[White \"W2\"]\n[Result \"0-1\"]\n"
               "[Event \"B\"]\n\n1. d4 0-1\n");
    const auto games = read_games(dir / "g.pgn");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].lines, (Lines{"[Event \"A\"]", "[White \"W1\"]", "", "1. e4 1-0", ""}));
    EXPECT_EQ(games[1].lines,
              (Lines{"[White \"W2\"]", "[Result \"0-1\"]", "[Event \"B\"]", "", "1. d4 0-1"}));
}

TEST(PgnGameReader, TextBeforeATagOnOneLineEndsTheEarlierGame) {
    ScratchDir dir;
    write_file(dir / "g.pgn", "[Event \"A\"]\n\n1. e4 e5 1-0[Event \"B\"]\n\n1. d4 0-1\n");
    const auto games = read_games(dir / "g.pgn");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].lines, (Lines{"[Event \"A\"]", "", "1. e4 e5 1-0"}));
    EXPECT_EQ(games[1].lines, (Lines{"[Event \"B\"]", "", "1. d4 0-1"}));
}

// A line too long for the text reader belongs to no game: the games around
// it, and the rest of the game it stood in, keep their lines and numbers.
TEST(PgnGameReader, ALineTooLongIsLeftOutAndNamed) {
    const std::string too_long(TextReader::max_line_length + 1, '{');
    ScratchDir dir;
    write_file(dir / "g.pgn", "[Event \"A\"]\n\n1. e4 e5 1-0\n" + too_long +
                                  "\n[Event \"B\"]\n\n1. d4\n" + too_long + "\nd5 0-1\n");
    auto opened = PgnGameReader::open(dir / "g.pgn");
    ASSERT_TRUE(std::holds_alternative<PgnGameReader>(opened));
    auto& reader = std::get<PgnGameReader>(opened);
    std::vector<PgnGame> games;
    PgnGame game;
    while (reader.next_game(game)) games.push_back(game);
    EXPECT_EQ(reader.error(), "");
    // Compared, not printed: a failure would show a line of a megabyte.
    const auto sizes = [](const Lines& lines) {
        std::string text;
        for (const std::string& line : lines) text += std::to_string(line.size()) + " ";
        return text;
    };
    ASSERT_EQ(games.size(), 2U);
    EXPECT_TRUE(games[0].lines == (Lines{"[Event \"A\"]", "", "1. e4 e5 1-0"}))
        << sizes(games[0].lines);
    EXPECT_EQ(games[1].first_line, 5);
    EXPECT_TRUE(games[1].lines == (Lines{"[Event \"B\"]", "", "1. d4", "d5 0-1"}))
        << sizes(games[1].lines);
    EXPECT_EQ(reader.skipped_lines(), (std::vector<std::int64_t>{4, 8}));
    // A seek passes over the long line to the same game.
    auto again = PgnGameReader::open(dir / "g.pgn");
    auto& seeking = std::get<PgnGameReader>(again);
    ASSERT_EQ(seeking.seek_game(2, 5, 0), std::nullopt);
    ASSERT_TRUE(seeking.next_game(game));
    EXPECT_EQ(game.number, 2);
    EXPECT_TRUE(game.lines == games[1].lines) << sizes(game.lines);
}

// The lines in which the reader put a "?" for a character that Windows-1252
// lacks are marked in their game; a "?" of the text itself marks nothing.
TEST(PgnGameReader, MarksTheLinesWithReplacedCharacters) {
    ScratchDir dir;
    write_file(
        dir / "g.pgn",
        "[Event \"A?\"]\n[White \"\xD0\x96uk\"]\n\n1. e4 {caf\xC3\xA9?} e5 *\n"
        "[Event \"B\"]\n\n1. d4 {\xE2\x99\x94} e5\n2. c4 *[Event \"C \xE2\x99\x94\"]\n\n1. c4 *\n");
    const auto games = read_games(dir / "g.pgn");
    ASSERT_EQ(games.size(), 3U);
    EXPECT_EQ(games[0].lines[1], "[White \"?uk\"]");
    EXPECT_EQ(games[0].replaced_lines, (std::vector<std::size_t>{1}));
    EXPECT_EQ(games[1].lines, (Lines{"[Event \"B\"]", "", "1. d4 {?} e5", "2. c4 *"}));
    EXPECT_EQ(games[1].replaced_lines, (std::vector<std::size_t>{2}));
    // Of a line shared by two games, the part that holds the "?".
    EXPECT_EQ(games[2].lines[0], "[Event \"C ?\"]");
    EXPECT_EQ(games[2].replaced_lines, (std::vector<std::size_t>{0}));
}

TEST(PgnGameReader, MissingFile) {
    auto indexed = index_pgn_headers("/nonexistent/x.pgn");
    ASSERT_TRUE(std::holds_alternative<std::string>(indexed));
    EXPECT_NE(std::get<std::string>(indexed).find("/nonexistent/x.pgn"), std::string::npos);
}

TEST(PgnGameReader, OnGameSeesEveryGame) {
    ScratchDir dir;
    write_file(dir / "g.pgn", join(sample, "\n"));
    std::vector<std::int64_t> numbers;
    auto indexed = index_pgn_headers(dir / "g.pgn",
                                     [&](const PgnGame& game) { numbers.push_back(game.number); });
    ASSERT_TRUE(std::holds_alternative<PgnGameIndex>(indexed));
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2}));
}

// Real data: the game count equals the number of lines that begin "[Event ",
// and each game's first line is such a line.
TEST(PgnGameReader, MastersFileAgreesWithGrep) {
    SKIP_WITHOUT_SHARED_DATA();
    const std::filesystem::path file =
        std::filesystem::path(KORVANE_SHARED_DATA) / "pgn" / "masters" / "Fischer.pgn";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared data at " << file;
    const std::string counted = korvane::testing::run_in(
        file.parent_path(), "grep -c '^\\[Event ' " + file.filename().string());
    auto indexed = index_pgn_headers(file);
    ASSERT_TRUE(std::holds_alternative<PgnGameIndex>(indexed));
    const auto& index = std::get<PgnGameIndex>(indexed);
    EXPECT_EQ(index.game_count(), std::stoll(counted));
    const std::string numbers = korvane::testing::run_in(
        file.parent_path(), "grep -n '^\\[Event ' " + file.filename().string() + " | cut -d: -f1");
    std::string expected;
    for (auto line : index.pgn_game_line) expected += std::to_string(line) + "\n";
    EXPECT_EQ(numbers, expected);
}

}  // namespace
}  // namespace korvane::pgn
