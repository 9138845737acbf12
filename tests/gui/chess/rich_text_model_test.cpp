/*
 * Checks that the rich-text model keeps its text as runs, each with a flag and a number, and that
 * the headless window records what the game sends it. Append, insert and erase are compared
 * against the plain text and the run list. The window tests check the selection after an insert,
 * status panels, and scripted yes/no answers.
 */
#include "chess/rich_text_model.h"
#include "chess/window_services.h"

#include <gtest/gtest.h>

namespace korvane::chess {
namespace {

TEST(RichText, AppendMergesEqualRuns)
{
    RichTextModel t;
    t.append("1.e4 ", false, 0);
    t.append("e5 ", false, 0);
    // A run with a different flag or number starts a new run, so two runs remain.
    t.append("1-0", true, 255);
    EXPECT_EQ(t.plain(), "1.e4 e5 1-0");
    ASSERT_EQ(t.runs().size(), 2u);
    EXPECT_EQ(t.runs()[0], (TextRun{"1.e4 e5 ", false, 0}));
    EXPECT_EQ(t.runs()[1], (TextRun{"1-0", true, 255}));
}

TEST(RichText, InsertSplitsARun)
{
    RichTextModel t;
    t.append("abcdef", false, 0);
    // Inserting at offset 2 splits "abcdef" into "ab", "XY" and "cdef".
    t.insert("XY", 2, true, 255);
    EXPECT_EQ(t.plain(), "abXYcdef");
    ASSERT_EQ(t.runs().size(), 3u);
    EXPECT_EQ(t.runs()[1], (TextRun{"XY", true, 255}));
    t.insert("!", 100, false, 0);  // past the end: appended
    EXPECT_EQ(t.plain(), "abXYcdef!");
    t.insert("<", 0, false, 0);
    EXPECT_EQ(t.plain(), "<abXYcdef!");
}

TEST(RichText, EraseAcrossRunsAndCrLfCountsTwo)
{
    RichTextModel t;
    t.append("ab\r\n", false, 0);
    t.append("cd", true, 7);
    EXPECT_EQ(t.length(), 6);
    // Erasing 4 characters from offset 1 removes "b\r\nc". 'a' and 'd' stay in separate runs
    // because their attributes differ.
    t.erase(1, 4);
    EXPECT_EQ(t.plain(), "ad");
    ASSERT_EQ(t.runs().size(), 2u);
    t.erase(0, 100);
    EXPECT_EQ(t.length(), 0);
}

TEST(HeadlessWindow, RecordsPanelsAndSelection)
{
    HeadlessWindow w;
    w.rtf_append("abc", false, 0);
    w.rtf_insert("XY", 1, false, 0);
    EXPECT_EQ(w.move_text_plain(), "aXYbc");
    // The selection covers the text just inserted: it starts at 1 and is 2 long.
    EXPECT_EQ(w.selection_start, 1);
    EXPECT_EQ(w.selection_length, 2);
    w.set_status_panel(message_panel, "mate");
    EXPECT_EQ(w.status_panel(message_panel), "mate");
    EXPECT_EQ(w.status_panel(3), "");
}

TEST(HeadlessWindowQuestions, AnswersFromTheScriptThenNo)
{
    HeadlessWindow w;
    EXPECT_FALSE(w.ask_yes_no("First ?"));
    // Answers are used in order. Once the script is empty, every answer is no.
    w.yes_no_answers = {true, false, true};
    EXPECT_TRUE(w.ask_yes_no("Second ?"));
    EXPECT_FALSE(w.ask_yes_no("Third ?"));
    EXPECT_TRUE(w.ask_yes_no("Fourth ?"));
    EXPECT_FALSE(w.ask_yes_no("Fifth ?"));
    EXPECT_EQ(w.questions, (std::vector<std::string>{"First ?", "Second ?", "Third ?", "Fourth ?", "Fifth ?"}));
    NullWindow none;
    EXPECT_FALSE(none.ask_yes_no("Anyone ?"));
}

}  // namespace
}  // namespace korvane::chess
