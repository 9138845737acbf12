/*
 * Checks the PGN header helpers one by one: tag lines read into PgnTags, the tag values turned
 * into the small import codes of a record, the player and source strings built for a record, and
 * the export helpers that turn those codes back into tag values. Each test feeds fixed inputs and
 * compares exact outputs, so the cases double as a table of the accepted forms. The last test
 * shows that export and import invert each other for ECO, result and date.
 */
#include "pgn/pgn_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::pgn {
namespace {

// Tag lines read one after the other into fresh tag values.
PgnTags read_tags(const std::vector<std::string>& lines) {
    PgnTags tags;
    // Each line is applied to the same tags in order, so one read_tags call models the tag section
    // of a single game.
    for (const std::string& line : lines) apply_tag_line(line, tags);
    return tags;
}

TEST(TagLines, ExactNamesOnly) {
    const PgnTags tags = read_tags({
        R"([Event "Open"])",       R"([EventDate "2001.01.01"])",
        R"([Site "Town"])",        R"([Date "2003.05.12"])",
        R"([Round "3"])",          R"([White "Smith, J."])",
        R"([WhiteTitle "GM"])",    R"([WhiteFideId "123"])",
        R"([WhiteTeam "Club"])",   R"([WhiteRatingDiff "+5"])",
        R"([WhiteClock "1:00"])",  R"([WhiteElo "2450"])",
        R"([Black "Doe-Roe, A"])", R"([BlackTitle "IM"])",
        R"([BlackELO "2300"])",    R"([Result "1-0"])",
        R"([ECO "B12/05"])",       R"([Annotator "Ann"])",
        R"([SetUp "1"])",          R"([PlyCount "40"])",
        R"([Source "x"])",
    });
    // Only the tags named here change the value; EventDate, WhiteTitle, WhiteFideId, WhiteTeam,
    // WhiteRatingDiff, WhiteClock, SetUp, PlyCount and Source must leave it untouched, or the
    // equality fails.
    PgnTags want;
    want.event = "Open";
    want.site = "Town";
    want.date = "2003.05.12";
    want.round = "3";
    want.white = "Smith, J.";
    want.white_elo = "2450";
    want.black = "Doe-Roe, A";
    want.black_elo = "2300";
    want.result = "1-0";
    // An ECO value is split at "/": "B12/05" gives eco "B12" and eco_sub "05".
    want.eco = "B12";
    want.eco_sub = "05";
    want.annotator = "Ann";
    EXPECT_EQ(tags, want);
}

TEST(TagLines, MalformedLinesAreNotTags) {
    struct Case {
        const char* line;
        bool read;
    };
    // A missing blank after the name and blanks around it are accepted; a tag with no name, no
    // quoted value or no brackets is refused.
    const Case cases[] = {
        {R"([Event "x"])", true},
        {R"([Event"x"])", true},     // no blank after the name
        {R"([ Event  "x"])", true},  // blanks around the name
        {R"([Round"13"])", true},
        {R"([Event])", false},
        {R"([ "x"])", false},
        {R"([White "a \"b\" c"])", true},
        {R"([White])", false},
        {R"(White "x")", false},
        {R"([FEN "8/8/8/8/8/8/8/K6k w - - 0 1"])", true},
    };
    for (const Case& c : cases) {
        PgnTags tags;
        EXPECT_EQ(apply_tag_line(c.line, tags), c.read) << c.line;
    }
    PgnTags tags;
    apply_tag_line(R"([White "a \"b\" c"])", tags);
    EXPECT_EQ(tags.white, "a \"b\" c");
    apply_tag_line(R"([FEN "8/8/8/8/8/8/8/K6k w - - 0 1"])", tags);
    // A FEN tag sets setup_flag, while the SetUp tag in the earlier test does not.
    EXPECT_TRUE(tags.setup_flag);
    apply_tag_line(R"([ECO "C42"])", tags);
    EXPECT_EQ(tags.eco, "C42");
    // Without a "/" the ECO sub-code stays empty.
    EXPECT_EQ(tags.eco_sub, "");
}

// A tag value of megabytes (a damaged or hostile file) is cut, so that the
// list, the converter and the window never carry it.
TEST(TagLines, LongValuesAreCut) {
    const std::string huge(10 * 1000 * 1000, 'x');
    PgnTags tags;
    EXPECT_TRUE(apply_tag_line("[White \"" + huge + "\"]", tags));
    EXPECT_EQ(tags.white, huge.substr(0, max_tag_value_length));
    // Here the sub-code comes out empty even though a "/" was in the value.
    EXPECT_TRUE(apply_tag_line("[ECO \"" + huge + "/" + huge + "\"]", tags));
    EXPECT_EQ(tags.eco, huge.substr(0, max_tag_value_length));
    EXPECT_EQ(tags.eco_sub, "");
    const std::string fitting(max_tag_value_length, 'y');
    EXPECT_TRUE(apply_tag_line("[Event \"" + fitting + "\"]", tags));
    EXPECT_EQ(tags.event, fitting);
}

TEST(ImportCodes, Year) {
    struct Case {
        const char* date;
        int code;
    };
    // Years 1900 to 2026 give year minus 1900 (2003 gives 103), and 1772 to 1899 give 128 onward
    // (1899 gives 255). Unknown, unreadable and out-of-range years give 127. A bare "1900" with no
    // dots gives 0.
    const Case cases[] = {
        {"2003.05.12", 103}, {"????.??.??", 127}, {"??", 127},         {"1899.??.??", 255},
        {"1772.01.01", 128}, {"1771.01.01", 127}, {"2026.12.31", 126}, {"2027.01.01", 127},
        {"2030.01.01", 127}, {"2156.01.01", 127}, {"", 127},           {"abcd", 127},
        {"1234.56.78", 127}, {"1900", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(import_year_code(c.date), c.code) << c.date;
}

TEST(ImportCodes, Result) {
    EXPECT_EQ(import_result_code("1-0"), 2);
    EXPECT_EQ(import_result_code("0-1"), 0);
    EXPECT_EQ(import_result_code("1/2-1/2"), 1);
    EXPECT_EQ(import_result_code("1/2"), 1);
    EXPECT_EQ(import_result_code("*"), 3);
    EXPECT_EQ(import_result_code(""), 3);
    EXPECT_EQ(import_result_code("draw"), 3);
    EXPECT_EQ(import_result_code("1-0 "), 3);
}

TEST(ImportCodes, Elo) {
    struct Case {
        const char* rating;
        int code;
    };
    // The expected codes match (rating minus 1600) divided by 5, rounded to nearest and held to
    // 0..255. For example, 2450 gives 170, 1603 gives 0.6, which rounds to 1, and 1607.5 gives
    // 1.5, which rounds to 2.
    const Case cases[] = {
        {"2450", 170}, {"", 0},       {"1600", 0}, {"1602", 0}, {"1603", 1}, {"2875", 255},
        {"2878", 255}, {"3500", 255}, {"abc", 0},  {"-", 0},    {"1612", 2}, {"1607.5", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(import_elo_code(c.rating), c.code) << c.rating;
}

TEST(ImportCodes, Eco) {
    struct Case {
        const char* eco;
        int number;
    };
    // The number is 100 per letter from A, plus the two digits, plus 1: B12 gives 100 + 12 + 1 =
    // 113. Any other form gives 0.
    const Case cases[] = {
        {"A00", 1}, {"E99", 500}, {"B12", 113}, {"?", 0},    {"", 0},    {"A", 0},
        {"F12", 0}, {"b12", 0},   {"B1x", 0},   {"B123", 0}, {"B 1", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(import_eco_number(c.eco), c.number) << c.eco;
    // Sub-codes run from 0 to 127; 128 and non-digits give 0.
    EXPECT_EQ(import_eco_subcode("05"), 5);
    EXPECT_EQ(import_eco_subcode("127"), 127);
    EXPECT_EQ(import_eco_subcode("128"), 0);
    EXPECT_EQ(import_eco_subcode(""), 0);
    EXPECT_EQ(import_eco_subcode("x"), 0);
}

TEST(RecordStrings, PlayerNames) {
    struct Case {
        const char* name;
        const char* stored;
    };
    // Blanks after the comma and a final dot are dropped, and "-" becomes "_"; a dot inside the
    // name stays.
    const Case cases[] = {
        {"Smith, J.", "Smith,J"},
        {"Doe-Roe, A", "Doe_Roe,A"},
        {"Carlsen, Magnus", "Carlsen,Magnus"},
        {"Kasparov", "Kasparov"},
        {"A, B. C.", "A,B. C."},
        {"X,  Y.", "X,Y"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(record_player_name(c.name), c.stored) << c.name;
    EXPECT_EQ(record_player_string("Smith,J", "Doe_Roe,A"), "Smith,J-Doe_Roe,A");
    // An empty white name shows as "?", while a "?" black name is left out with its dash.
    EXPECT_EQ(record_player_string("", "B"), "?-B");
    EXPECT_EQ(record_player_string("A", "?"), "A");
    // The joined string is cut to 63 characters.
    EXPECT_EQ(record_player_string(std::string(70, 'w'), "b").size(), 63U);
}

TEST(RecordStrings, Source) {
    struct Case {
        const char* event;
        const char* site;
        const char* round;
        const char* annotator;
        const char* source;
    };
    // The source string is "Event, Site (Round) [Annotator]"; empty or "?" parts are dropped, a
    // site equal to the event is dropped, and nothing at all gives "?".
    const Case cases[] = {
        {"Open", "Town", "3", "Ann", "Open, Town (3) [Ann]"},
        {"?", "Town", "", "", "Town"},
        {"Town", "Town", "?", "?", "Town"},
        {"", "", "", "", "?"},
        {"Open", "?", "1.2", "", "Open (1.2)"},
    };
    for (const Case& c : cases) {
        PgnTags tags;
        tags.event = c.event;
        tags.site = c.site;
        tags.round = c.round;
        tags.annotator = c.annotator;
        EXPECT_EQ(record_source_string(tags), c.source) << c.event << "/" << c.site;
    }
    PgnTags tags;
    tags.event = std::string(80, 'e');
    EXPECT_EQ(record_source_string(tags).size(), 63U);
}

TEST(ExportTags, Values) {
    EXPECT_EQ(escape_tag_value(R"(a "b" \c)"), R"(a \"b\" \\c)");
    // A tab and a control byte each become a blank.
    EXPECT_EQ(escape_tag_value("a\tb\x01"), "a b ");
    EXPECT_EQ(export_date(127), "????.??.??");
    EXPECT_EQ(export_date(103), "2003.??.??");
    EXPECT_EQ(export_date(255), "1899.??.??");
    EXPECT_EQ(export_date(128), "1772.??.??");
    EXPECT_EQ(export_result(0), "0-1");
    EXPECT_EQ(export_result(1), "1/2-1/2");
    EXPECT_EQ(export_result(2), "1-0");
    EXPECT_EQ(export_result(3), "*");
    // The code 23 still exports as "*".
    EXPECT_EQ(export_result(3 + 4 * 5), "*");
    EXPECT_EQ(export_eco(113, 5), "B12/05");
    EXPECT_EQ(export_eco(113, 0), "B12");
    EXPECT_EQ(export_eco(1, 127), "A00/127");
    EXPECT_EQ(export_eco(0, 5), "");
    // What the export writes, the import reads back.
    PgnTags tags;
    // Passing export_eco through apply_tag_line and the import codes gives back the numbers it
    // started from.
    apply_tag_line("[ECO \"" + export_eco(113, 5) + "\"]", tags);
    EXPECT_EQ(import_eco_number(tags.eco), 113);
    EXPECT_EQ(import_eco_subcode(tags.eco_sub), 5);
    EXPECT_EQ(import_result_code(export_result(1)), 1);
    EXPECT_EQ(import_year_code(export_date(103)), 103);
}

}  // namespace
}  // namespace korvane::pgn
