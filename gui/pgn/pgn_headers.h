// The tag section of a PGN game on both sides of the conversion: which tag
// lines the import reads and how their values become the fields of a game
// record (year, result, ratings, ECO, player and source strings), and how
// the export writes a record's fields back as tag values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::pgn {

// The tag values of one game as the import collects them. Every game starts
// with all of them empty: a tag missing from a game never takes the value
// of the game before.
struct PgnTags {
    std::string event;
    std::string site;
    std::string date;
    std::string round;
    std::string white;
    std::string white_elo;
    std::string black;
    std::string black_elo;
    std::string result;
    std::string eco;      // the part of the ECO value before its first "/"
    std::string eco_sub;  // the part after it ("" without "/")
    std::string annotator;
    std::string fen;
    std::string variant;      // the Variant tag ("" without one)
    bool setup_flag = false;  // a FEN tag was read

    bool operator==(const PgnTags&) const = default;
};

// The name of a tag line: after "[" and any blanks, up to the next blank or
// quote ('[Event "x"]', '[Event"x"]' and '[ Event  "x"]' all name Event);
// "" when the line is no tag line.
std::string_view pgn_tag_name(std::string_view line);

// The longest tag value kept: a longer one is cut to this many characters,
// as no field of a record, column of the list or exported line holds more.
inline constexpr std::size_t max_tag_value_length = 255;

// Reads one tag line ("[Name "value"]") into tags when its name is one the
// import uses (values cut to max_tag_value_length): Event, Site, Date, Round, White, Black, WhiteElo (or
// WhiteELO), BlackElo (or BlackELO), Result, ECO, Annotator, FEN, Variant. Only exact
// names count (WhiteTitle, WhiteFideId, EventDate and the like are passed
// over). Returns true when the line set a field.
bool apply_tag_line(std::string_view line, PgnTags& tags);

// Why a game is not standard chess, or "" when it is: a Variant tag that
// names anything but "Standard", "Chess" or "From Position" (in any case)
// gives "variant " and its value; a FEN whose castling field names rook
// files gives "variant Chess960".
std::string unsupported_variant(const PgnTags& tags);

// Year byte of a Date value: the leading number of its first four
// characters; "??", no number, or a year outside 1772..2026 give 127.
std::uint8_t import_year_code(std::string_view date);

// Result code of a Result value: "1-0" 2, "0-1" 0, "1/2-1/2" (or "1/2") 1,
// anything else (also "*" and a missing tag) 3, no result.
std::uint8_t import_result_code(std::string_view result);

// Elo byte of a rating value: 0 for an empty value or one not above 1600,
// 255 above 2875, else (rating - 1600) / 5 rounded half to even.
std::uint8_t import_elo_code(std::string_view rating);

// ECO number (1 = A00 .. 500 = E99) of an ECO value: a letter A..E followed
// by two digits; anything else is malformed and gives 0.
int import_eco_number(std::string_view eco);
// Sub-code of the part after "/": its leading number when 1..127, else 0.
int import_eco_subcode(std::string_view sub);

// A player name as the record stores it: every "-" becomes "_", blanks after
// the first "," go, and a final "." two characters after that "," goes
// ("Smith, J." becomes "Smith,J").
std::string record_player_name(std::string_view name);

// The player string of a record: "?" or White, then "-" and Black when Black
// is known, cut to 63 characters (names already through record_player_name);
// *cut, when given, tells whether characters were cut off.
std::string record_player_string(std::string_view white, std::string_view black, bool* cut = nullptr);

// The source string of a record: the event (or "?"), the site when it
// differs, " (round)" and " [annotator]", cut to 63 characters
// ('Open, Town (3) [Ann]'); *cut as above.
std::string record_source_string(const PgnTags& tags, bool* cut = nullptr);

// --- export ---------------------------------------------------------------

// A tag value as written: "\" and '"' escaped with "\", control characters
// as blanks.
std::string escape_tag_value(std::string_view value);

// The Date value of a year byte: "????.??.??" for an unknown year, else
// "YYYY.??.??".
std::string export_date(std::uint8_t year_byte);

// The Result value of a result byte (its low two bits): "0-1", "1/2-1/2",
// "1-0", or "*" for no result.
std::string export_result(std::uint8_t result_byte);

// The ECO value of an ECO number and sub-code: "B12/05", "B12" without a
// sub-code, "" without an ECO number.
std::string export_eco(int eco_number, int subcode);

}  // namespace korvane::pgn
