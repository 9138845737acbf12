/*
 * Tests editing the comment of the current move: rebuild_comment_record builds new record bytes
 * from the old record and the typed text, and change_move_comment applies them to the game,
 * setting or clearing the move's flag bit, its record and its display text. The page in force at a
 * ply follows from the game's starting page and every earlier record, so comment_page_at and
 * comment_editor_text read the records before that ply, and new text is encoded in that page. The
 * fixture game has six plies, the user's alternate page off and ply 1 current.
 */
#include "gamefiles/move_comment.h"

#include "gamefiles/comment_codec.h"

#include "game_files_fixture.h"

namespace korvane::gamefiles {
namespace {

class MoveComment : public GameFilesTest {
protected:
    // Ply 2 holds 255 and ply 4 holds 128, bytes the refusal test expects to take no comment.
    MoveComment()
    {
        game->options.comment_alt_codepage = false;
        game->ply_count = 6;
        const std::uint8_t bytes[] = {12, 5, 255, 7, 128, 9};
        std::copy(std::begin(bytes), std::end(bytes), game->move_bytes.begin());
        game->current_ply = 1;
    }

    CommentChange set(std::string_view text, bool append = false)
    {
        return change_move_comment(*game, files, text, append);
    }
};

struct RebuildCase {
    const char* name;
    std::string old_record;
    std::string text;
    bool append;
    std::string record;
};

TEST(RebuildCommentRecord, TableOfOldRecordsAndTexts)
{
    // A record with text is four code bytes, the text and 255; emptying the text keeps the codes
    // up to the last non-zero one and a closing 255, or drops the record when none are left.
    // Append adds to the old text, the fourth code byte survives a new text, and a leading @
    // escape takes the place of the typed text's first blank.
    const RebuildCase cases[] = {
        {"no record, text", "", "good", false, byte_string({0, 0, 0, 0}) + "good" + byte_string({255})},
        {"mark only, text", byte_string({1, 255}), "ab", false, byte_string({1, 0, 0, 0}) + "ab" + byte_string({255})},
        {"codes and text, empty", byte_string({1, 2, 3, 0}) + "abc" + byte_string({255}), "", false, byte_string({1, 2, 3, 255})},
        {"mark and text, empty", byte_string({1, 0, 0, 0}) + "abc" + byte_string({255}), "", false, byte_string({1, 255})},
        {"evaluation and text, empty", byte_string({0, 4, 0, 0}) + "abc" + byte_string({255}), "", false, byte_string({0, 4, 255})},
        {"text only, empty", byte_string({0, 0, 0, 0}) + "abc" + byte_string({255}), "", false, ""},
        {"old text replaced", byte_string({0, 0, 0, 0}) + "abc" + byte_string({255}), "xy", false,
         byte_string({0, 0, 0, 0}) + "xy" + byte_string({255})},
        {"old text kept with append", byte_string({0, 0, 0, 0}) + "abc" + byte_string({255}), "xy", true,
         byte_string({0, 0, 0, 0}) + "abcxy" + byte_string({255})},
        {"code-page byte kept", byte_string({0, 0, 0, 1}) + "abc" + byte_string({255}), "xy", false,
         byte_string({0, 0, 0, 1}) + "xy" + byte_string({255})},
        {"escape kept in place of its blank", byte_string({0, 0, 0, 0}) + "@Eabc" + byte_string({255}), " xy", false,
         byte_string({0, 0, 0, 0}) + "@Exy" + byte_string({255})},
        {"typed @ and 255 never reach the record", "", "a@" + byte_string({255}), false,
         byte_string({0, 0, 0, 0}) + "a?" + byte_string({152, 255})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rebuild_comment_record(c.old_record, c.text, c.append, false), c.record) << c.name;
    }
}

TEST_F(MoveComment, NewTextSetsTheFlagAndTheRecord)
{
    // Setting text on an unflagged move adds 128 to its byte.
    EXPECT_EQ(set("good move"), CommentChange::changed);
    EXPECT_EQ(game->move_bytes[1], 5 + 128);
    EXPECT_EQ(game->annotation_code[1], byte_string({0, 0, 0, 0}) + "good move" + byte_string({255}));
    EXPECT_EQ(game->comment_text[1], "(good move)");
}

TEST_F(MoveComment, EmptyTextOnATextOnlyRecordClearsEverything)
{
    set("good move");
    EXPECT_EQ(set(""), CommentChange::changed);
    // With no codes left the flag is cleared as well.
    EXPECT_EQ(game->move_bytes[1], 5);
    EXPECT_EQ(game->annotation_code[1], "");
    EXPECT_EQ(game->comment_text[1], "");
}

TEST_F(MoveComment, MarkSurvivesANewText)
{
    game->move_bytes[1] = 5 + 128;
    game->annotation_code[1] = byte_string({1, 255});
    game->comment_text[1] = "!";
    EXPECT_EQ(set("ab"), CommentChange::changed);
    EXPECT_EQ(game->annotation_code[1], byte_string({1, 0, 0, 0}) + "ab" + byte_string({255}));
    // The mark's display stays in front of the bracketed text.
    EXPECT_EQ(game->comment_text[1], "!(ab)");
}

TEST_F(MoveComment, MovesThatCannotTakeACommentAreRefusedUntouched)
{
    // Plies 0 and 5 are set to 0 and 127; with 255 at ply 2, 128 at ply 4, and plies -1 and 6
    // outside the six plies, every case is refused and nothing is written.
    game->move_bytes[5] = 127;
    game->move_bytes[0] = 0;
    for (int ply : {-1, 0, 2, 4, 5, 6}) {
        game->current_ply = ply;
        const auto before = game->move_bytes;
        EXPECT_EQ(set("text"), CommentChange::refused) << ply;
        EXPECT_EQ(game->move_bytes, before) << ply;
        EXPECT_EQ(game->annotation_code[ply], "") << ply;
    }
}

TEST_F(MoveComment, UnchangedTextLeavesTheRecordAsItWas)
{
    // A foreign record whose zero text byte the writer would drop.
    game->move_bytes[1] = 5 + 128;
    // The zero text byte is not shown, so the editor text equals the typed text and the record is
    // kept byte for byte.
    const std::string foreign = byte_string({0, 0, 0, 0, 'a', 0, 'b', 'c', 'd', 255});
    game->annotation_code[1] = foreign;
    EXPECT_EQ(comment_editor_text(*game, files, 1), "abcd");
    EXPECT_EQ(set("abcd"), CommentChange::unchanged);
    EXPECT_EQ(game->annotation_code[1], foreign);
    game->current_ply = 3;
    // Clearing a move that has no comment changes nothing and sets no flag.
    EXPECT_EQ(set(""), CommentChange::unchanged);
    EXPECT_EQ(game->move_bytes[3], 7);
}

TEST_F(MoveComment, TextIsEncodedInThePageItWillBeReadWith)
{
    // The record at ply 1 switches the alternate page on; ply 3 is read in it.
    game->move_bytes[1] = 5 + 128;
    game->annotation_code[1] = byte_string({0, 0, 0, 1}) + "abcd" + byte_string({255});
    files.game_start_alt_page = false;
    // Ply 0 reads in the starting page; the fourth code byte of the record at ply 1 switches the
    // page for that ply and every later one.
    EXPECT_FALSE(comment_page_at(*game, files, 0));
    EXPECT_TRUE(comment_page_at(*game, files, 1));
    EXPECT_TRUE(comment_page_at(*game, files, 3));
    game->current_ply = 3;
    const std::string typed = byte_string({133, 246});  // "..." symbol and o-umlaut
    EXPECT_EQ(set(typed), CommentChange::changed);
    // Under the alternate page the two typed characters are stored as 127 and 148, while the
    // default-page test below expects 202 and 246.
    EXPECT_EQ(game->annotation_code[3], byte_string({0, 0, 0, 0, 127, 148, 255}));
    EXPECT_EQ(comment_editor_text(*game, files, 3), typed);
    // Read back from the start of the game, the comment shows what was typed.
    bool alt = false;
    // Decoding the ply 1 record first leaves alt as that record set it, so ply 3 decodes in the
    // page it was written for.
    comment_to_text(game->annotation_code[1], alt);
    EXPECT_EQ(comment_to_text(game->annotation_code[3], alt), typed);
    EXPECT_EQ(game->comment_text[3], typed);
    EXPECT_FALSE(game->options.comment_alt_codepage);
}

TEST_F(MoveComment, NewGameForgetsThePageOfTheLoadedGame)
{
    game->options.comment_alt_codepage = true;
    files.game_start_alt_page = false;
    // While a loaded game's starting page is known it decides, not the user option; forgetting it
    // lets the option govern again.
    EXPECT_FALSE(comment_page_at(*game, files, 3));
    forget_loaded_comment_page(files);
    EXPECT_TRUE(comment_page_at(*game, files, 3));
}

TEST_F(MoveComment, DefaultPageStoresTheSameCharactersDifferently)
{
    game->current_ply = 3;
    EXPECT_EQ(set(byte_string({133, 246})), CommentChange::changed);
    EXPECT_EQ(game->annotation_code[3], byte_string({0, 0, 0, 0, 202, 246, 255}));
}

}  // namespace
}  // namespace korvane::gamefiles
