// Command word matching, prefix rules of the command table, and count parsing.
#include "engine/protocol/command_parse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/protocol/command_table.h"

namespace vlek {
namespace {

// Name of the first table row that a typed line selects, or "" when none.
std::string first_match(const char* line) {
    // Walks the table up to its row with a null name and returns the first row whose match_command
    // is not null, so row order settles a typed prefix that fits several names: "r" gives "rem"
    // because it is row 0.
    for (const command_entry* entry = command_table; entry->name != nullptr; ++entry)
        if (match_command(entry->name, line) != nullptr) return entry->name;
    // An empty string means no row takes the line, as for "hashx 64M".
    return "";
}

struct MatchCase {
    const char* name;
    const char* input;
    // An empty string is a match with no argument, which differs from nullptr.
    const char* argument;  // nullptr: no match
};

// The cases show the rules. The typed word may be any prefix of the name, in any case, after
// leading blanks. A word that goes on past the name or has extra characters ("hashx", "st5") does
// not match. One "=" with blanks around it is dropped before the argument, so "log==x" keeps the
// second "=". Empty or blank lines match nothing.
TEST(MatchCommand, PrefixesAndArguments) {
    const MatchCase cases[] = {
        {"hash", "hash = 64M", "64M"},
        {"hash", "hash=64M", "64M"},
        {"hash", "ha 64M", "64M"},
        {"hash", "HASH 1m", "1m"},
        {"hash", "hashx 64M", nullptr},
        {"hash", "  \t h", ""},
        {"hash", "", nullptr},
        {"hash", "   ", nullptr},
        {"hash", "x", nullptr},
        {"st", "s", ""},
        {"st", "st5", nullptr},
        {"log", "log  =  file.log", "file.log"},
        {"log", "log==x", "=x"},
        {"perftest", "perf 3", "3"},
        {";", "; a comment", "a comment"},
    };
    for (const MatchCase& c : cases) {
        // Labels any failure with the name and input, so the failing row of the loop can be found.
        SCOPED_TRACE(std::string(c.name) + " <- '" + c.input + "'");
        const char* argument = match_command(c.name, c.input);
        if (c.argument == nullptr) {
            EXPECT_EQ(argument, nullptr);
        } else {
            // ASSERT ends the whole test at the first row expected to match that does not.
            ASSERT_NE(argument, nullptr);
            EXPECT_STREQ(argument, c.argument);
        }
    }
}

// Each pair is a typed line and the row it selects. Ambiguous prefixes go to the earlier row: "po"
// and "pos" give "pos_learn" ahead of "post", and "res" gives "resign", while the full words
// "post" and "reset" pick their own rows.
TEST(MatchCommand, FirstRowOfTheTableWins) {
    const std::pair<const char*, const char*> cases[] = {
        {"s", "st"},
        {"d", "display"},
        {"b", "bd"},
        {"t", "time"},
        {"e", "epdtest"},
        {"g", "go"},
        {"m", "move"},
        {"n", "newgame"},
        {"r", "rem"},
        {"qe 3", "qexact"},
        {"ha 64M", "hash"},
        {"hashx 64M", ""},
        {"new", "newgame"},
        {"reset", "reset"},
        {"res", "resign"},
        {"po", "pos_learn"},
        {"pos", "pos_learn"},
        {"post", "post"},
        {"perf 4", "perftest"},
        {"fe", "fen"},
        {"ec", "echo"},
        {"?", "?"},
        {".", "."},
        {"setb 8/8", "setboard"},
        {"un", "undo"},
        {"go", "go"},
    };
    for (const auto& [line, name] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(first_match(line), name);
    }
}

// The keyword must appear whole, ignoring case, after leading blanks. Anything may follow it:
// "offline" returns "line", and "of" is too short.
TEST(MatchKeyword, WholeKeywordThenAnything) {
    EXPECT_STREQ(match_keyword("off", "  OFF now"), "now");
    EXPECT_STREQ(match_keyword("off", "offline"), "line");
    EXPECT_EQ(match_keyword("off", "of"), nullptr);
    EXPECT_EQ(match_keyword("off", "on"), nullptr);
}

// Gives 1 when the strings agree, ignoring case, up to n characters or up to the end of both. So
// ("no", "no", 3) is 1, but ("off", "of", 3) is 0.
TEST(EqualIgnoreCaseN, ComparesPrefixes) {
    EXPECT_EQ(equal_ignore_case_n("off", "OFF", 3), 1);
    EXPECT_EQ(equal_ignore_case_n("off", "Offline", 3), 1);
    EXPECT_EQ(equal_ignore_case_n("off", "of", 3), 0);
    EXPECT_EQ(equal_ignore_case_n("no", "no", 3), 1);
    EXPECT_EQ(equal_ignore_case_n("off", "on", 3), 0);
}

// Each row is text, decimal result and binary result. With a suffix, k or m (in either case)
// multiplies by 1000 and 1000000, or by 1024 and 1048576: 1.5m gives 1500000 and 1572864. Without
// a suffix the fraction is cut ("2.9" is 2). Non-numbers give 0, and so do results outside the int
// range, such as 3000M or 2147483648.
TEST(ParseCount, SuffixesAndLimits) {
    const std::tuple<const char*, int, int> cases[] = {
        {"64M", 64000000, 67108864},
        {" 32k", 32000, 32768},
        {"1.5m", 1500000, 1572864},
        {"100", 100, 100},
        {"-5", -5, -5},
        {"2.9", 2, 2},
        {"abc", 0, 0},
        {"3000M", 0, 0},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483647 - 1, -2147483647 - 1},
        {"2147483648", 0, 0},
    };
    for (const auto& [text, decimal, binary] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_count_decimal(text), decimal);
        EXPECT_EQ(parse_count_binary(text), binary);
    }
}

// Leading blanks are skipped and one sign is taken. Reading stops at the first non-digit. No
// digits, or a value beyond int, gives 0.
TEST(ReadDecimalInt, ConsoleSetterRules) {
    EXPECT_EQ(read_decimal_int("  -12abc"), -12);
    EXPECT_EQ(read_decimal_int("+7"), 7);
    EXPECT_EQ(read_decimal_int("x"), 0);
    EXPECT_EQ(read_decimal_int("99999999999"), 0);
}

TEST(CommandTable, RowsAndFlags) {
    // Counts rows up to the terminating row with a null name.
    int rows = 0;
    while (command_table[rows].name != nullptr) ++rows;
    EXPECT_EQ(rows, command_count);
    EXPECT_EQ(rows, 151);
    // Fixed names and flags at fixed indices, so inserting, moving or re-flagging a row fails the
    // test.
    const std::tuple<int, const char*, int> spot_checks[] = {
        {0, "rem", 15},       {1, "st", 0},        {7, "time", 9},  {8, "otim", 9},
        {11, "force", 1},     {17, "newgame", 1},  {66, "post", 9}, {67, "nopost", 9},
        {78, ";", 0},         {79, ".", 15},       {83, "easy", 7}, {84, "hard", 15},
        {91, "result", 1},    {125, "ping", 9},    {133, "go", 0},  {134, "stop", 1},
        {147, "perftest", 0}, {150, "variant", 0},
    };
    for (const auto& [row, name, flags] : spot_checks) {
        SCOPED_TRACE(row);
        EXPECT_STREQ(command_table[row].name, name);
        EXPECT_EQ(command_table[row].flags, flags);
    }
    // Every row must carry one of the five flag sets and a handler.
    for (int i = 0; i < rows; ++i) {
        const int flags = command_table[i].flags;
        EXPECT_TRUE(flags == 0 || flags == 1 || flags == 7 || flags == 9 || flags == 15)
            << command_table[i].name;
        EXPECT_NE(command_table[i].handler, nullptr) << command_table[i].name;
    }
}

}  // namespace
}  // namespace vlek
