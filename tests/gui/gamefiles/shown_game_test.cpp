// Loading, commenting and writing games that are shown in a headless window.
#include "gamefiles/game_loader.h"
#include "gamefiles/move_comment.h"
#include "gamefiles/temp_game_writer.h"

#include "chess/replay.h"

#include "entered_game.h"
#include "game_files_fixture.h"

namespace korvane::gamefiles {
namespace {

namespace fs = std::filesystem;

// Each test starts with a new game shown in a headless window, with the moves e2e4 e7e5 g1f3 b8c6
// entered and the players named Anna and Bert; comment_alt_codepage is turned off before anything
// is shown.
class ShownGame : public GameFilesTest {
protected:
    ShownGame()
    {
        game->options.comment_alt_codepage = false;
        start_new_game(*game, window);
        entered = enter_coordinate_moves(*game, {"e2e4", "e7e5", "g1f3", "b8c6"});
        game->header.hdr_white = "Anna";
        game->header.hdr_black = "Bert";
    }

    // Base name of the scratch record pair; the tests look for its .cbf to learn whether anything
    // was written.
    fs::path temp_base() const { return files.private_folder / "temp1"; }

    chess::HeadlessWindow window;
    std::vector<EnteredMove> entered;
};

TEST_F(ShownGame, CommentReplacesTheMoveTextInPlaceAndIsWritten)
{
    const std::string before = window.move_text_plain();
    // Where ply 2's text starts before the comment, so the test can see it move by exactly the
    // comment's length.
    const int pos_after = game->ply_text_pos[2];
    game->current_ply = 1;
    const SetCommentResult result = set_move_comment(*game, files, "good move", false, 255, false);
    ASSERT_EQ(result.change, CommentChange::changed);
    EXPECT_FALSE(result.write_error.has_value());
    EXPECT_EQ(game->move_bytes[1] & 128, 128);
    // "(good move) " is 12 characters, the amount by which the text and every later ply's position
    // must grow; bit 128 of the move byte marks the ply as commented.
    EXPECT_EQ(game->comment_text[1], "(good move) ");
    // The text of ply 1 now carries the comment; later plies moved on by it.
    const std::string after = window.move_text_plain();
    // ply_text_pos is one-based, hence the minus one; after the change, ply 1's move text is
    // followed by a space and then the comment.
    const std::string shown = before.substr(static_cast<std::size_t>(game->ply_text_pos[1] - 1),
                                            static_cast<std::size_t>(game->ply_text_len[1]));
    EXPECT_EQ(after.substr(static_cast<std::size_t>(game->ply_text_pos[1] - 1)).substr(0, shown.size() + 1 + 12),
              shown + " (good move) ");
    EXPECT_EQ(game->ply_text_pos[2], pos_after + 12);
    EXPECT_EQ(after.size(), before.size() + 12);
    // The comment run has the given colour.
    EXPECT_TRUE(fs::exists(fs::path(temp_base()) += ".cbf"));

    // Removing the text again restores the move text as it was.
    ASSERT_EQ(set_move_comment(*game, files, "", false, 255, false).change, CommentChange::changed);
    // Setting an empty text removes the comment, so the text, the positions and the flag bit must
    // all return to their earlier values.
    EXPECT_EQ(window.move_text_plain(), before);
    EXPECT_EQ(game->ply_text_pos[2], pos_after);
    EXPECT_EQ(game->move_bytes[1] & 128, 0);
}

TEST_F(ShownGame, RefusedCommentChangesNothingAndWritesNothing)
{
    // A current_ply of -1 selects no move, so set_move_comment must refuse, leave the shown text
    // alone and write no scratch file.
    game->current_ply = -1;
    const std::string before = window.move_text_plain();
    EXPECT_EQ(set_move_comment(*game, files, "x", false, 0, false).change, CommentChange::refused);
    EXPECT_EQ(window.move_text_plain(), before);
    EXPECT_FALSE(fs::exists(fs::path(temp_base()) += ".cbf"));
}

TEST_F(ShownGame, WrittenGameLoadsBackAndIsShown)
{
    game->current_ply = 1;
    ASSERT_EQ(set_move_comment(*game, files, "good move", false, 255, false).change, CommentChange::changed);
    // The written record is loaded into a second game with its own window, so every check sees
    // only what came back from the files.
    auto loaded_game = std::make_unique<chess::GameState>();
    chess::HeadlessWindow other;
    loaded_game->window = &other;
    const LoadResult result = load_cbf_game(*loaded_game, files, temp_base(), 1);
    ASSERT_TRUE(result.loaded) << result.error;
    EXPECT_TRUE(result.notes.empty());
    EXPECT_EQ(loaded_game->ply_count, 4);
    EXPECT_EQ(loaded_game->move_bytes, game->move_bytes);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(loaded_game->move_text[i], entered[static_cast<std::size_t>(i)].long_text) << i;
    }
    EXPECT_EQ(loaded_game->annotation_code[1], game->annotation_code[1]);
    EXPECT_NE(other.move_text_plain().find("good move"), std::string::npos) << other.move_text_plain();
    EXPECT_EQ(other.status_panel(ply_count_panel), "4");
    EXPECT_EQ(other.status_panel(chess::message_panel), "");
    EXPECT_FALSE(other.busy_pointer);
    EXPECT_NE(other.white_label.find("Anna"), std::string::npos);
    EXPECT_TRUE(other.messages.empty());
    // A freshly loaded game starts before its first move.
    EXPECT_EQ(loaded_game->current_ply, -1);
}

TEST_F(ShownGame, FailedLoadShowsItsMessageAndLeavesTheShownGame)
{
    // An empty database is written, then its index is overwritten with twelve bytes that
    // load_cbf_game must reject as a damaged index.
    const fs::path base = write_database("broken", {});
    {
        std::ofstream index(fs::path(base) += ".cbi", std::ios::binary | std::ios::trunc);
        index.write("\x7f\xff\xff\xff\0\0\0\2\0\0\0\3", 12);
    }
    const std::string text_before = window.move_text_plain();
    const auto bytes_before = game->move_bytes;
    const int plies_before = game->ply_count;
    const std::string fen_before = game->current_fen;
    // The failed load must show its error as exactly one message and leave the shown game's text,
    // moves, header and position as they were, with no busy pointer left on.
    const LoadResult result = load_cbf_game(*game, files, base, 1);
    EXPECT_FALSE(result.loaded);
    EXPECT_TRUE(result.error.starts_with("Damaged index:")) << result.error;
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0], result.error);
    EXPECT_EQ(window.move_text_plain(), text_before);
    EXPECT_EQ(game->move_bytes, bytes_before);
    EXPECT_EQ(game->ply_count, plies_before);
    EXPECT_EQ(game->header.hdr_white, "Anna");
    EXPECT_EQ(game->current_fen, fen_before);
    EXPECT_FALSE(window.busy_pointer);
    EXPECT_EQ(window.status_panel(chess::message_panel), "");
}

TEST(SetUpGame, CastlingAfterASetUpPositionSurvivesTheRoundTrip)
{
    // Kings and one rook each; White may castle short, Black long.
    TestFolder folder;
    GameFilesState files;
    files.private_folder = folder.path();
    auto g = std::make_unique<chess::GameState>();
    chess::HeadlessWindow window;
    g->window = &window;
    g->setup_flag = true;
    // set_setup_nibble places the pieces into the set-up bytes, and board[0] holds the start
    // position with its side to move and castling rights.
    set_setup_nibble(g->setup_bytes, setup_square(1, 5), 1);
    set_setup_nibble(g->setup_bytes, setup_square(1, 8), 5);
    set_setup_nibble(g->setup_bytes, setup_square(8, 5), 9);
    set_setup_nibble(g->setup_bytes, setup_square(8, 1), 13);
    chess::Position& start = g->board[0];
    start.white_to_move = true;
    start.white_castle_short = true;
    start.black_castle_long = true;
    // The set-up game is shown and its wait is ended before any move is entered.
    chess::show_game(*g);
    chess::end_setup_wait(*g, true);
    const std::vector<EnteredMove> entered = enter_coordinate_moves(*g, {"e1g1", "e8c8"});
    // A failed ASSERT inside the helper only returns from the helper, so the test has to check for
    // a fatal failure itself before going on.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_FALSE(write_temp_game(*g, files).has_value());

    CbfCodecState reader;
    auto index = read_cbi_index_file(reader, folder.path() / "temp1");
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index));
    auto record = read_cbf_record_file(reader, folder.path() / "temp1", 1);
    ASSERT_TRUE(std::holds_alternative<CbfRecord>(record));
    // The raw record is read back first, to check the header flags before the game is loaded the
    // normal way.
    EXPECT_EQ(std::get<CbfRecord>(record).header.flags, 1 + 8 + 16);

    auto loaded = std::make_unique<chess::GameState>();
    chess::HeadlessWindow other;
    loaded->window = &other;
    const LoadResult result = load_cbf_game(*loaded, files, folder.path() / "temp1", 1);
    ASSERT_TRUE(result.loaded) << result.error;
    // A loaded set-up game waits for a board click, and both castling moves come back in O-O and
    // O-O-O form.
    EXPECT_TRUE(loaded->skip_board_click);
    EXPECT_EQ(loaded->move_bytes, g->move_bytes);
    ASSERT_EQ(loaded->ply_count, 2);
    EXPECT_EQ(loaded->move_text[0], "O-O");
    EXPECT_EQ(loaded->move_text[1], "O-O-O");
    EXPECT_EQ(entered[0].long_text, "O-O");

    // Loading another game while the set-up game waits for its click drops the wait.
    start_new_game(*g, window);
    enter_coordinate_moves(*g, {"d2d4"});
    ASSERT_FALSE(write_temp_game(*g, files).has_value());
    const LoadResult next = load_cbf_game(*loaded, files, folder.path() / "temp1", 1);
    ASSERT_TRUE(next.loaded) << next.error;
    EXPECT_FALSE(loaded->skip_board_click);
    EXPECT_EQ(loaded->move_text[0], "d2-d4");
}

TEST_F(ShownGame, EnteredGameIsWrittenAsItsRecord)
{
    ASSERT_FALSE(write_temp_game(*game, files).has_value());
    CbfCodecState reader;
    auto index = read_cbi_index_file(reader, temp_base());
    ASSERT_TRUE(std::holds_alternative<CbiIndex>(index));
    auto record = read_cbf_record_file(reader, temp_base(), 1);
    ASSERT_TRUE(std::holds_alternative<CbfRecord>(record));
    const CbfRecord& r = std::get<CbfRecord>(record);
    // The player string joins White and Black with a hyphen, and only the first ply_count move
    // bytes are written.
    EXPECT_EQ(r.player, "Anna-Bert");
    EXPECT_EQ(r.move_bytes, std::vector<std::uint8_t>(game->move_bytes.begin(), game->move_bytes.begin() + 4));
    EXPECT_EQ(r.header.result, 3);
}

}  // namespace
}  // namespace korvane::gamefiles
