/*
 * Checks the header helpers on hand-made inputs: decode_result turning one result byte into result
 * and evaluation texts, and split_annotator and split_round taking the annotator and round out of
 * the source and player texts, which they edit in place.
 */
#include "gamefiles/header_decode.h"

#include <gtest/gtest.h>

namespace korvane::gamefiles {
namespace {

struct ResultCase {
    int byte;
    std::string result;
    std::string eval;
};

TEST(DecodeResult, ResultCodesAndEvaluationSigns)
{
    // Bytes 0 to 3 are plain results with evaluation 0, with 3 meaning no result; the other bytes
    // give the listed sign and evaluation.
    const ResultCase cases[] = {
        {0, "0-1", "0"},  {1, "1/2", "0"}, {2, "1-0", "0"}, {3, "", "0"},
        {15, std::string(1, static_cast<char>(178)), "3"}, {7, "+-", "1"}, {23, std::string(1, static_cast<char>(247)), "5"},
        {59, "14", "14"}, {63, "15", "15"}, {55, std::string(1, static_cast<char>(130)), "13"},
    };
    for (const auto& c : cases) {
        chess::GameHeader header;
        decode_result(static_cast<std::uint8_t>(c.byte), header);
        EXPECT_EQ(header.hdr_result, c.result) << c.byte;
        EXPECT_EQ(header.hdr_eval, c.eval) << c.byte;
    }
}

TEST(SplitAnnotator, TakesTheBracketedName)
{
    chess::GameHeader header;
    std::string source = "Open (3) [Smith]";
    split_annotator(source, header);
    EXPECT_EQ(header.hdr_annotator, "Smith");
    EXPECT_EQ(source, "Open (3)");

    // Brackets in the wrong order hold no annotator, so the text, blanks included, is left as it
    // was.
    source = " Open ]x[ ";
    split_annotator(source, header);
    EXPECT_EQ(header.hdr_annotator, "");
    EXPECT_EQ(source, " Open ]x[ ");
}

struct RoundCase {
    std::string source;
    std::string white;
    std::string black;
    std::string round;
    std::string source_after;
    std::string black_after;
};

TEST(SplitRound, BracketedNumbersInSourceAndNames)
{
    // A round in the source wins and is cut from it, and Black's bracketed number is cut from the
    // name even then. (?) and (0) are no round, Open/(2) yields none while ab/(2) yields 2, and a
    // slash leaves Black's name whole.
    const RoundCase cases[] = {
        {"Open (3)", "Smith", "Jones", "3", "Open", "Jones"},
        {"Open", "Brown", "Green (5)", "5", "Open", "Green"},
        {"Open/(2)", "A", "B", "", "Open/(2)", "B"},
        {"ab/(2)", "A", "B", "2", "ab/", "B"},
        {"Cup (?)", "A", "B", "", "Cup (?)", "B"},
        {"Cup (0)", "A", "B", "", "Cup (0)", "B"},
        {"Cup (3.2)", "A", "B", "3.2", "Cup", "B"},
        {"Cup (12a)", "A", "B (4)", "12a", "Cup", "B"},
        {"Cup", "A", "B/C (4)", "", "Cup", "B/C (4)"},
    };
    for (const auto& c : cases) {
        chess::GameHeader header;
        std::string source = c.source;
        std::string white = c.white;
        std::string black = c.black;
        split_round(source, white, black, header);
        EXPECT_EQ(header.hdr_round, c.round) << c.source;
        EXPECT_EQ(source, c.source_after) << c.source;
        EXPECT_EQ(black, c.black_after) << c.source;
    }
}

}  // namespace
}  // namespace korvane::gamefiles
