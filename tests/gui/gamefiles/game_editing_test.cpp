// Editing the current game: annotation symbols against their records and
// flags, and the structural commands against golden byte streams. Games
// come from small PGN texts through the import and the loader; after each
// edit the game is written to the scratch pair, exported, and pgn-extract
// must read the export without complaint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "chess/game_state.h"
#include "gamefiles/comment_codec.h"
#include "gamefiles/game_editing.h"
#include "gamefiles/game_loader.h"
#include "gamefiles/move_comment.h"
#include "gamefiles/temp_game_writer.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_export.h"
#include "pgn/pgn_import.h"
#include "scratch_dir.h"

namespace korvane::gamefiles {
namespace {

using korvane::testing::ScratchDir;

class EditingFixture {
  protected:
    EditingFixture() { files.private_folder = dir.path(); }

    // Loads the first game of a PGN text.
    void load(const std::string& pgn_text) {
        korvane::testing::write_file(dir / "fixture.pgn", pgn_text);
        pgn::ImportRequest request;
        request.pgn_file = dir / "fixture.pgn";
        request.private_folder = dir / "import";
        std::filesystem::create_directories(request.private_folder);
        request.alt_codepage = false;
        pgn::HeadlessConversionServices progress;
        const pgn::ImportResult imported = pgn::convert_pgn(request, window, progress);
        ASSERT_EQ(imported.games_written, 1) << pgn_text;
        g.window = &window;
        const LoadResult loaded = load_cbf_game(g, files, request.private_folder / "temp", 1);
        ASSERT_TRUE(loaded.loaded) << pgn_text;
        original = bytes();
    }

    std::vector<int> bytes() const {
        std::vector<int> out;
        for (int i = 0; i < g.ply_count; ++i) out.push_back(g.move_bytes[static_cast<std::size_t>(i)]);
        return out;
    }

    // The stream position of the nth move (from 0) whose long text is text.
    int ply_of(const std::string& text, int nth = 0) const {
        for (int i = 0; i < g.ply_count; ++i) {
            if (g.move_text[i] == text && nth-- == 0) return i;
        }
        std::string all;
        for (int i = 0; i < g.ply_count; ++i) all += g.move_text[i] + " ";
        ADD_FAILURE() << "no move " << text << " in " << all;
        return -1;
    }

    // The original bytes at the given positions; -1 and -2 stand for the
    // start and end bytes of a variation.
    std::vector<int> from_original(const std::vector<int>& positions) const {
        std::vector<int> out;
        for (const int p : positions) {
            out.push_back(p == -1   ? variation_start_byte
                          : p == -2 ? variation_end_byte
                                    : original[static_cast<std::size_t>(p)]);
        }
        return out;
    }

    // Writes the game to the scratch pair, exports it and has pgn-extract
    // read the export; returns the export.
    std::string exported_and_checked() {
        EXPECT_FALSE(write_temp_game(g, files).has_value());
        pgn::ExportRequest request;
        request.base = files.private_folder / temp_game_base_name;
        request.output_file = dir / "out.pgn";
        request.alt_codepage = false;
        pgn::HeadlessConversionServices progress;
        chess::HeadlessWindow quiet;
        const pgn::ExportResult result = pgn::export_pgn(request, quiet, progress);
        EXPECT_FALSE(result.failure.has_value());
        EXPECT_EQ(result.games_written, 1);
        EXPECT_TRUE(result.issues.empty());
        int status = 0;
        const std::string log = korvane::testing::run_in(
            dir.path(), std::string("'") + PGN_EXTRACT + "' -s -o /dev/null out.pgn 2>&1", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(log, "") << korvane::testing::read_file(dir / "out.pgn");
        return korvane::testing::read_file(dir / "out.pgn");
    }

    // The moves and comments that pgn-extract keeps of a PGN file with the
    // given options, on one line without tags.
    std::string extracted(const std::string& file, const std::string& options) {
        return korvane::testing::run_in(dir.path(), std::string("'") + PGN_EXTRACT + "' -s --notags -w 10000 " +
                                                        options + " " + file + " 2>/dev/null");
    }

    ScratchDir dir;
    chess::HeadlessWindow window;
    GameFilesState files;
    chess::GameState g;
    std::vector<int> original;
};

class GameEditing : public ::testing::Test, public EditingFixture {};

constexpr const char* kTags = "[Event \"E\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"*\"]\n\n";

std::string game(const std::string& moves) {
    return std::string(kTags) + moves + "\n";
}

// --- annotation symbols ----------------------------------------------------------------

TEST_F(GameEditing, MarkEvaluationAndExtraSymbolBuildTheRecord) {
    load(game("1. e4 e5 2. Nf3 *"));
    g.current_ply = ply_of("e7-e5");
    const int p = g.current_ply;
    EXPECT_EQ(set_annotation_symbol(g, files, AnnotationSlot::move_mark, 1).change, AnnotationChange::changed);
    EXPECT_EQ(g.annotation_code[p], std::string("\x01\xFF"));
    EXPECT_EQ(g.move_bytes[static_cast<std::size_t>(p)], original[static_cast<std::size_t>(p)] + 128);
    EXPECT_NE(window.move_text_plain().find("e5!"), std::string::npos) << window.move_text_plain();
    (void)set_annotation_symbol(g, files, AnnotationSlot::evaluation, 5);
    EXPECT_EQ(g.annotation_code[p], std::string("\x01\x05\xFF"));
    (void)set_annotation_symbol(g, files, AnnotationSlot::extra_symbol, 2);
    EXPECT_EQ(g.annotation_code[p], std::string("\x01\x05\x02\xFF"));
    // Menu index 7 of the move marks is code 8 (code 7 is never offered).
    (void)set_annotation_symbol(g, files, AnnotationSlot::move_mark, 7);
    EXPECT_EQ(g.annotation_code[p], std::string("\x08\x05\x02\xFF"));
    // "(none)" everywhere takes record and flag away.
    (void)set_annotation_symbol(g, files, AnnotationSlot::move_mark, 0);
    (void)set_annotation_symbol(g, files, AnnotationSlot::evaluation, 0);
    EXPECT_EQ(g.annotation_code[p], std::string("\x00\x00\x02\xFF", 4));
    (void)set_annotation_symbol(g, files, AnnotationSlot::extra_symbol, 0);
    EXPECT_EQ(g.annotation_code[p], "");
    EXPECT_EQ(g.comment_text[p], "");
    EXPECT_EQ(bytes(), original);
    exported_and_checked();
}

TEST_F(GameEditing, RecordTextSurvivesByteForByteInEitherPage) {
    load(game("1. e4 e5 2. Nf3 *"));
    const int p = ply_of("e7-e5");
    for (const char page : {'\x00', '\x01'}) {
        // Text bytes that read differently in the two pages.
        const std::string record = std::string("\x00\x00\x00", 3) + page + "ab\xE9\xF6\xC3" + "\xFF";
        g.move_bytes[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(original[static_cast<std::size_t>(p)] + 128);
        g.annotation_code[p] = record;
        bool alt = comment_page_before(g, files, p);
        const std::string shown = comment_to_text(record, alt);
        g.comment_text[p] = shown;
        g.current_ply = p;
        (void)set_annotation_symbol(g, files, AnnotationSlot::move_mark, 2);
        EXPECT_EQ(g.annotation_code[p], std::string("\x02\x00\x00", 3) + page + "ab\xE9\xF6\xC3\xFF");
        (void)set_annotation_symbol(g, files, AnnotationSlot::move_mark, 0);
        EXPECT_EQ(g.annotation_code[p], record);
        EXPECT_EQ(g.comment_text[p], shown);
    }
}

TEST_F(GameEditing, MovesThatCannotTakeACommentAreRefused) {
    load(game("1. e4 e5 2. Nf3 *"));
    const int p = ply_of("e7-e5");
    for (const std::uint8_t byte : {std::uint8_t{0}, std::uint8_t{127}}) {
        g.move_bytes[static_cast<std::size_t>(p)] = byte;
        g.current_ply = p;
        const std::string text_before = window.move_text_plain();
        EXPECT_EQ(set_annotation_symbol(g, files, AnnotationSlot::move_mark, 1).change, AnnotationChange::refused);
        EXPECT_EQ(g.move_bytes[static_cast<std::size_t>(p)], byte);
        EXPECT_EQ(g.annotation_code[p], "");
        EXPECT_EQ(window.move_text_plain(), text_before);
    }
    // Before the first move nothing happens.
    g.current_ply = -1;
    EXPECT_EQ(set_annotation_symbol(g, files, AnnotationSlot::move_mark, 1).change, AnnotationChange::no_move);
}

// --- structural commands -------------------------------------------------------------

TEST_F(GameEditing, PromoteTheWorkedExample) {
    // m0 m1 (w1 w2 w3) m2 m3 promoted from w2: m0 w1 (m1 m2 m3) w2 w3.
    load(game("1. e4 e5 (1... c5 2. Nf3 d6) 2. Nf3 Nc6 *"));
    ASSERT_EQ(original.size(), 9U);
    g.current_ply = ply_of("Ng1-f3", 0);
    promote_variant(g);
    EXPECT_EQ(bytes(), from_original({0, 3, -1, 1, 7, 8, -2, 4, 5}));
    EXPECT_EQ(g.move_text[1], "c7-c5");
    EXPECT_EQ(g.variation_level[3], 1);
    exported_and_checked();
}

TEST_F(GameEditing, PromoteASecondVariation) {
    load(game("1. e4 e5 (1... c5 2. Nf3) (1... e6 2. d4) 2. Nf3 Nc6 *"));
    ASSERT_EQ(original.size(), 12U);
    g.current_ply = ply_of("d2-d4");
    promote_variant(g);
    EXPECT_EQ(bytes(), from_original({0, 7, -1, 1, -1, 3, 4, -2, 10, 11, -2, 8}));
    EXPECT_TRUE(window.messages.empty());
    exported_and_checked();
}

TEST_F(GameEditing, PromoteALevelTwoVariation) {
    load(game("1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) 2... d6) 2. Nf3 *"));
    ASSERT_EQ(original.size(), 12U);
    g.current_ply = ply_of("d7-d5");
    promote_variant(g);
    EXPECT_EQ(bytes(), from_original({0, 1, -1, 3, 6, -1, 4, 9, -2, 7, -2, 11}));
    EXPECT_EQ(static_cast<int>(bytes().size()), 12);
    exported_and_checked();
    // On a main-line move nothing happens.
    const std::vector<int> before = bytes();
    g.current_ply = 0;
    promote_variant(g);
    EXPECT_EQ(bytes(), before);
}

TEST_F(GameEditing, DeleteRemainingMovesTable) {
    struct Case {
        const char* move;
        int nth;
        std::vector<int> expected;
    };
    const std::string pgn = game("1. e4 e5 2. Nf3 (2. f4 exf4 3. Nf3) *");
    const Case cases[] = {
        // A later move of a variation that ends the game: its start, the
        // moves before and the end byte stay.
        {"e5xf4", 0, {0, 1, 2, -1, 4, -2}},
        // The first move of the variation: the whole variation goes.
        {"f2-f4", 0, {0, 1, 2}},
        // A main-line move: the rest of the game goes.
        {"e7-e5", 0, {0}},
        {"e2-e4", 0, {}},
    };
    for (const Case& c : cases) {
        load(pgn);
        ASSERT_EQ(original.size(), 8U);
        g.current_ply = ply_of(c.move, c.nth);
        delete_remaining_moves(g);
        EXPECT_EQ(bytes(), from_original(c.expected)) << c.move;
        for (int i = g.ply_count; i < 12; ++i) EXPECT_EQ(g.move_bytes[static_cast<std::size_t>(i)], 0) << c.move;
        if (g.ply_count > 0) exported_and_checked();
    }
}

TEST_F(GameEditing, DeleteRemainingMovesInsideANestedVariation) {
    load(game("1. e4 e5 (1... c5 2. Nf3 (2. c3 d5 3. d4) 2... d6) 2. Nf3 *"));
    g.current_ply = ply_of("d7-d5");
    delete_remaining_moves(g);
    // 0 e4, 1 e5, 2 (, 3 c5, 4 Nf3, 5 (, 6 c3, 7 d5, 8 d4, 9 ), 10 d6, 11 ), 12 Nf3
    EXPECT_EQ(bytes(), from_original({0, 1, -1, 3, 4, -1, 6, -2, 10, -2, 12}));
    exported_and_checked();
}

TEST_F(GameEditing, DeleteAllVariantsLeavesWhatPgnExtractLeaves) {
    const std::string pgn =
        game("1. e4 {best by test} e5 (1... c5 2. Nf3 (2. c3 d5) 2... d6) 2. Nf3 {develops} Nc6 "
             "(2... d6 3. d4) 3. Bb5 *");
    load(pgn);
    g.current_ply = 0;
    delete_all_variants(g);
    EXPECT_EQ(bytes(), from_original({0, 1, 11, 12, 17}));
    EXPECT_NE(g.comment_text[0].find("best by test"), std::string::npos);
    exported_and_checked();
    EXPECT_EQ(extracted("out.pgn", ""), extracted("fixture.pgn", "-V"));
}

TEST_F(GameEditing, DeleteAllCommentsLeavesWhatPgnExtractLeaves) {
    const std::string pgn = game(
        "1. e4 {best by test} e5 $1 (1... c5 {Sicilian} 2. Nf3 $5) 2. Nf3 {develops} Nc6 3. Bb5 $14 *");
    load(pgn);
    g.header.hdr_annotator = "X";
    delete_all_comments(g);
    for (int i = 0; i < g.ply_count; ++i) {
        EXPECT_FALSE(is_commented_move_byte(g.move_bytes[static_cast<std::size_t>(i)])) << i;
        EXPECT_EQ(g.annotation_code[i], "");
    }
    EXPECT_EQ(g.header.hdr_annotator, "");
    exported_and_checked();
    EXPECT_EQ(extracted("out.pgn", ""), extracted("fixture.pgn", "-C -N"));
}

TEST_F(GameEditing, DeleteEvaluations) {
    load(game("1. e4 e5 2. Nf3 *"));
    struct Case {
        const char* name;
        std::string record;
        std::string expected_record;
        bool flag_stays;
    };
    const Case cases[] = {
        // An engine's score and line: the group and the comma go.
        {"ScoreAndLine", std::string("\x00\x00\x00\x00", 4) + "<0.35>, Nc6 Bb5\xFF",
         std::string("\x00\x00\x00\x00", 4) + " Nc6 Bb5\xFF", true},
        // Only a score: the text goes, and with no code left the record and flag.
        {"OnlyScore", std::string("\x00\x00\x00\x00", 4) + "<1.2>\xFF", "", false},
        // A mark stays with its code.
        {"MarkAndScore", std::string("\x01\x00\x00\x00", 4) + "<1.2>\xFF", std::string("\x01\xFF"), true},
        // A ">" too far from "<" is no group.
        {"NoGroup", std::string("\x00\x00\x00\x00", 4) + "<long text here> x\xFF",
         std::string("\x00\x00\x00\x00", 4) + "<long text here> x\xFF", true},
    };
    for (const Case& c : cases) {
        load(game("1. e4 e5 2. Nf3 *"));
        const int p = ply_of("e7-e5");
        g.move_bytes[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(original[static_cast<std::size_t>(p)] + 128);
        g.annotation_code[p] = c.record;
        bool alt = false;
        g.comment_text[p] = comment_to_text(c.record, alt);
        delete_evaluations(g, files);
        EXPECT_EQ(g.annotation_code[p], c.expected_record) << c.name;
        EXPECT_EQ(is_commented_move_byte(g.move_bytes[static_cast<std::size_t>(p)]), c.flag_stays) << c.name;
        EXPECT_EQ(g.comment_text[p].find('<'), c.flag_stays && std::string(c.name) == "NoGroup" ? 1U : std::string::npos)
            << c.name << ": " << g.comment_text[p];
        exported_and_checked();
    }
}

// --- structural commands at every move of nested games --------------------------------

enum class Command { delete_remaining_moves, promote_variant, delete_all_variants };

struct NestedCase {
    const char* name;
    const char* moves;
};

// Games whose variations nest in every way the commands must find by nesting.
const NestedCase nested_cases[] = {
    {"SubVariationEndsVariation", "1. e4 e5 (1... c5 2. Nf3 (2. c3 d5)) 2. Nf3 Nc6 *"},
    {"MoveRightAfterSubVariation", "1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) 2... d6 3. d4) 2. Nf3 Nc6 *"},
    {"VariationsAtTheGameEnd", "1. e4 e5 2. Nf3 (2. f4 exf4 (2... d5)) (2. Bc4) *"},
    {"ThreeLevelsDeep",
     "1. d4 (1. e4 e5 (1... c5 2. Nf3 (2. c3 d5 (2... Nf6 3. e5)) 2... d6) 2. Nf3) 1... d5 2. c4 (2. Nf3 Nf6) e6 *"},
    {"FirstMoveWithVariations", "1. e4 (1. d4 (1. c4) d5) (1. Nf3) 1... e5 (1... c5 (1... e6 2. d4) 2. Nf3) 2. Nf3 *"},
};

void PrintTo(const NestedCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Command c, std::ostream* os) { *os << static_cast<int>(c); }

class EditingEveryMove : public ::testing::TestWithParam<std::tuple<Command, NestedCase>>, public EditingFixture {
  protected:
    // Each stream position with its byte kind and move text: markers as
    // "(" and ")", moves by their long text.
    std::vector<std::string> shape() const {
        std::vector<std::string> out;
        for (int i = 0; i < g.ply_count; ++i) {
            const std::uint8_t b = g.move_bytes[static_cast<std::size_t>(i)];
            out.push_back(b == variation_start_byte ? "(" : b == variation_end_byte ? ")" : g.move_text[i]);
        }
        return out;
    }
    // The depth of each position (markers at the depth they open or close).
    static std::vector<int> depths(const std::vector<std::string>& stream) {
        std::vector<int> out;
        int depth = 0;
        for (const std::string& item : stream) {
            if (item == "(") ++depth;
            out.push_back(depth);
            if (item == ")") --depth;
        }
        return out;
    }
    // The stream is well formed: every variation closed, none opened at the
    // start, after another start or empty.
    static void expect_balanced(const std::vector<std::string>& stream, const std::string& where) {
        int depth = 0;
        for (std::size_t i = 0; i < stream.size(); ++i) {
            if (stream[i] == "(") {
                EXPECT_NE(i, 0U) << where;
                EXPECT_TRUE(i + 1 < stream.size() && stream[i + 1] != "(" && stream[i + 1] != ")") << where << " at " << i;
                ++depth;
            } else if (stream[i] == ")") {
                EXPECT_GT(depth, 0) << where << " at " << i;
                --depth;
            } else {
                EXPECT_NE(stream[i], "") << where << ": position " << i << " was not replayed";
            }
        }
        EXPECT_EQ(depth, 0) << where;
    }
};

TEST_P(EditingEveryMove, LeavesABalancedStreamThatReloadsAndExports) {
    const auto& [command, fixture] = GetParam();
    load(game(fixture.moves));
    const std::vector<std::string> before = shape();
    const std::vector<int> before_depth = depths(before);
    for (int p = 0; p < static_cast<int>(before.size()); ++p) {
        if (before[static_cast<std::size_t>(p)] == "(" || before[static_cast<std::size_t>(p)] == ")") continue;
        const std::string where = std::string(fixture.name) + " at " + std::to_string(p) + " " + before[static_cast<std::size_t>(p)];
        load(game(fixture.moves));
        window.messages.clear();
        g.current_ply = p;
        switch (command) {
            case Command::delete_remaining_moves: delete_remaining_moves(g); break;
            case Command::promote_variant: promote_variant(g); break;
            case Command::delete_all_variants: delete_all_variants(g); break;
        }
        const std::vector<std::string> after = shape();
        EXPECT_TRUE(window.messages.empty()) << where << ": " << window.messages.front();
        expect_balanced(after, where);
        switch (command) {
            case Command::delete_remaining_moves: {
                // One run of positions is cut, starting at the move or at the
                // start of its variation, and every move left keeps its text.
                std::size_t head = 0;
                while (head < after.size() && after[head] == before[head]) ++head;
                ASSERT_LE(after.size(), before.size()) << where;
                const std::size_t cut = before.size() - after.size();
                EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(head), after.end(),
                                       before.begin() + static_cast<std::ptrdiff_t>(head + cut)))
                    << where;
                EXPECT_TRUE(head == static_cast<std::size_t>(p) || (head + 1 == static_cast<std::size_t>(p) && before[head] == "("))
                    << where << ": cut from " << head;
                EXPECT_GT(cut, 0U) << where;
                break;
            }
            case Command::promote_variant: {
                // The same moves in a new order; a main-line move changes nothing.
                std::vector<std::string> a = after;
                std::vector<std::string> b = before;
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                EXPECT_EQ(a, b) << where;
                if (before_depth[static_cast<std::size_t>(p)] == 0) EXPECT_EQ(after, before) << where;
                else EXPECT_NE(after, before) << where;
                break;
            }
            case Command::delete_all_variants: {
                std::vector<std::string> main_line;
                for (std::size_t i = 0; i < before.size(); ++i) {
                    if (before_depth[i] == 0 && before[i] != ")") main_line.push_back(before[i]);
                }
                EXPECT_EQ(after, main_line) << where;
                break;
            }
        }
        if (g.ply_count == 0) continue;
        // Stored and loaded back, the game has the same bytes.
        const std::vector<int> edited = bytes();
        exported_and_checked();
        chess::GameState reloaded;
        reloaded.window = &window;
        GameFilesState reload_files = files;
        ASSERT_TRUE(load_cbf_game(reloaded, reload_files, files.private_folder / temp_game_base_name, 1).loaded) << where;
        std::vector<int> reloaded_bytes;
        for (int i = 0; i < reloaded.ply_count; ++i) reloaded_bytes.push_back(reloaded.move_bytes[static_cast<std::size_t>(i)]);
        EXPECT_EQ(reloaded_bytes, edited) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Nested, EditingEveryMove,
    ::testing::Combine(::testing::Values(Command::delete_remaining_moves, Command::promote_variant,
                                         Command::delete_all_variants),
                       ::testing::ValuesIn(nested_cases)),
    [](const auto& param_info) {
        const Command command = std::get<0>(param_info.param);
        const char* verb = command == Command::delete_remaining_moves ? "DeleteRemainingMoves"
                           : command == Command::promote_variant      ? "PromoteVariant"
                                                                      : "DeleteAllVariants";
        return std::string(verb) + "_" + std::get<1>(param_info.param).name;
    });

}  // namespace
}  // namespace korvane::gamefiles
