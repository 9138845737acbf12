/*
 * Turns PGN tag lines into the fields of a game record on import, and record bytes back into tag
 * values on export. apply_tag_line uses pgn_tag_name to pick a field of PgnTags and stores the
 * value there, cut to max_tag_value_length. unsupported_variant, the import_* code functions and
 * the record_* string builders then read those fields. The export_* functions and escape_tag_value
 * go the other way, from bytes to text, and keep no state of their own.
 */
#include "pgn/pgn_headers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "chess/text_utils.h"
#include "gamefiles/cbf_format.h"
#include "gamefiles/leading_number.h"

namespace korvane::pgn {
namespace {

namespace gf = korvane::gamefiles;

// An empty value and "?" both count as unknown, so the record strings put their own "?" in place
// of either.
bool known(std::string_view text) {
    return !text.empty() && text != "?";
}

// text, cut to size characters; *cut (when given) tells whether it was.
std::string cut_to(std::string text, std::size_t size, bool* cut) {
    if (cut != nullptr) *cut = text.size() > size;
    if (text.size() > size) text.resize(size);
    return text;
}

}  // namespace

std::string_view pgn_tag_name(std::string_view line) {
    if (line.empty() || line.front() != '[') return {};
    std::size_t start = 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    std::size_t end = start;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '"' &&
           line[end] != ']')
        ++end;
    // A name must be followed by a blank or quote inside the line: '[Event]' stops at ']' and
    // '[Event' runs to the end, so both give "" and count as no tag line.
    if (end == start || end == line.size() || line[end] == ']') return {};
    return line.substr(start, end - start);
}

namespace {

std::string_view tag_name(std::string_view line) {
    return pgn_tag_name(line);
}

}  // namespace

bool apply_tag_line(std::string_view line, PgnTags& tags) {
    const std::string_view name = tag_name(line);
    std::string* field = nullptr;
    // ECO has no field of its own and leaves field null so that its value is split further down;
    // any other name returns false before the value is parsed.
    if (name == "Event")
        field = &tags.event;
    else if (name == "Site")
        field = &tags.site;
    else if (name == "Date")
        field = &tags.date;
    else if (name == "Round")
        field = &tags.round;
    else if (name == "White")
        field = &tags.white;
    else if (name == "Black")
        field = &tags.black;
    else if (name == "WhiteElo" || name == "WhiteELO")
        field = &tags.white_elo;
    else if (name == "BlackElo" || name == "BlackELO")
        field = &tags.black_elo;
    else if (name == "Result")
        field = &tags.result;
    else if (name == "Annotator")
        field = &tags.annotator;
    else if (name == "FEN")
        field = &tags.fen;
    else if (name == "Variant")
        field = &tags.variant;
    else if (name != "ECO")
        return false;

    std::optional<std::string> value = chess::pgn_tag_value(line);
    // When the line holds no readable value, no field changes and the line does not count as
    // applied.
    if (!value) return false;
    if (value->size() > max_tag_value_length) value->resize(max_tag_value_length);
    if (field != nullptr) {
        *field = *value;
        // Only a FEN tag sets setup_flag, and unsupported_variant looks at the FEN only when it is
        // set.
        if (field == &tags.fen) tags.setup_flag = true;
        return true;
    }
    // The value splits at its first slash, so "B12/05" gives eco "B12" and eco_sub "05"; without a
    // slash eco_sub is cleared so that a second ECO tag leaves nothing of the first.
    const std::size_t slash = value->find('/');
    if (slash == std::string::npos) {
        tags.eco = *value;
        tags.eco_sub.clear();
    } else {
        tags.eco = value->substr(0, slash);
        tags.eco_sub = value->substr(slash + 1);
    }
    return true;
}

std::string unsupported_variant(const PgnTags& tags) {
    std::string lower;
    for (char c : tags.variant) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!lower.empty() && lower != "standard" && lower != "chess" && lower != "from position")
        return "variant " + tags.variant;
    if (tags.setup_flag) {
        // The third field of the FEN: castling rights by KQkq or "-"; rook
        // files (Chess960, "HAha") are no standard chess.
        std::size_t at = 0;
        // Each pass skips blanks, then jumps to the blank after the field (piece placement, then
        // side to move); a FEN with fewer fields is not flagged.
        for (int field = 0; field < 2; ++field) {
            at = tags.fen.find_first_not_of(' ', at);
            at = at == std::string::npos ? at : tags.fen.find(' ', at);
            if (at == std::string::npos) return {};
        }
        at = tags.fen.find_first_not_of(' ', at);
        if (at == std::string::npos) return {};
        // find gives npos when castling is the last field, and min clamps that to the string's
        // end.
        const std::size_t end = std::min(tags.fen.find(' ', at), tags.fen.size());
        for (char c : std::string_view(tags.fen).substr(at, end - at)) {
            // K, Q, k, q and "-" lie outside A..H and a..h, so only rook-file letters such as
            // "HAha" match.
            if ((c >= 'A' && c <= 'H') || (c >= 'a' && c <= 'h')) return "variant Chess960";
        }
    }
    return {};
}

std::uint8_t import_year_code(std::string_view date) {
    if (date.substr(0, 2) == "??") return gf::cbf_year_unknown;
    const double year = gf::leading_number(date.substr(0, 4));
    // The test is written negated, so any value that fails either bound, NaN included, gives the
    // unknown year.
    if (!(year >= gf::cbf_year_min && year <= gf::cbf_year_max)) return gf::cbf_year_unknown;
    return gf::year_code(static_cast<int>(std::lround(year)));
}

std::uint8_t import_result_code(std::string_view result) {
    if (result == "1-0") return gf::cbf_result_white_won;
    if (result == "0-1") return gf::cbf_result_black_won;
    if (result == "1/2-1/2" || result == "1/2") return gf::cbf_result_draw;
    return gf::cbf_result_none;
}

std::uint8_t import_elo_code(std::string_view rating) {
    if (rating.empty()) return 0;
    return gf::elo_code(gf::leading_number(rating));
}

int import_eco_number(std::string_view eco) {
    if (eco.size() != 3 || eco[0] < 'A' || eco[0] > 'E') return 0;
    if (eco[1] < '0' || eco[1] > '9' || eco[2] < '0' || eco[2] > '9') return 0;
    // "B12" gives 100*1 + 10*1 + 2 + 1 = 113; A00 gives 1 and E99 gives 500, so 0 stays free to
    // mean malformed.
    return 100 * (eco[0] - 'A') + 10 * (eco[1] - '0') + (eco[2] - '0') + 1;
}

int import_eco_subcode(std::string_view sub) {
    const double value = gf::leading_number(sub);
    if (!(value >= 1 && value <= gf::cbf_eco_subcode_max)) return 0;
    return static_cast<int>(value);
}

std::string record_player_name(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '-', '_');
    const std::size_t comma = out.find(',');
    if (comma == std::string::npos) return out;
    std::size_t end = comma + 1;
    while (end < out.size() && out[end] == ' ') ++end;
    out.erase(comma + 1, end - comma - 1);
    // "Smith, J." loses its blank to become "Smith,J.", with the comma at 5 and a size of 8; since
    // 5 == 8 - 3 and the value ends in ".", the dot goes too, giving "Smith,J".
    if (out.size() >= 3 && comma == out.size() - 3 && out.back() == '.') out.pop_back();
    return out;
}

std::string record_player_string(std::string_view white, std::string_view black, bool* cut) {
    // An unknown White still shows as "?", but an unknown Black adds nothing, not even the "-".
    std::string player = known(white) ? std::string(white) : std::string("?");
    if (known(black)) {
        player += '-';
        player += black;
    }
    return cut_to(std::move(player), gf::cbf_string_max, cut);
}

std::string record_source_string(const PgnTags& tags, bool* cut) {
    std::string source = known(tags.event) ? tags.event : std::string("?");
    if (known(tags.site) && tags.site != tags.event) {
        // A site equal to the event is left out; with an unknown event the site takes the place of
        // the "?", so Site "Town" alone gives "Town".
        source = source != "?" ? source + ", " + tags.site : tags.site;
    }
    if (known(tags.round)) source += " (" + tags.round + ")";
    if (known(tags.annotator)) source += " [" + tags.annotator + "]";
    return cut_to(std::move(source), gf::cbf_string_max, cut);
}

std::string escape_tag_value(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 32 || byte == 127) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string export_date(std::uint8_t year_byte) {
    const std::optional<int> year = gf::year_from_code(year_byte);
    if (!year) return "????.??.??";
    return std::to_string(*year) + ".??.??";
}

std::string export_result(std::uint8_t result_byte) {
    // Only the low two bits count, and any value not matched below exports as "*".
    switch (result_byte & 3) {
        case gf::cbf_result_black_won:
            return "0-1";
        case gf::cbf_result_draw:
            return "1/2-1/2";
        case gf::cbf_result_white_won:
            return "1-0";
        default:
            return "*";
    }
}

std::string export_eco(int eco_number, int subcode) {
    // A number of zero or below gives no ECO value.
    if (eco_number <= 0) return "";
    std::string text = gf::eco_text(eco_number);
    if (subcode > 0) {
        text += '/';
        // A sub-code below 10 gets a leading zero, so 5 gives "B12/05" and 12 gives "B12/12".
        if (subcode < 10) text += '0';
        text += std::to_string(subcode);
    }
    return text;
}

}  // namespace korvane::pgn
