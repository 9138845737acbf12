/*
 * Converts comment records between their stored bytes and display text in two code pages. The
 * decoding tables start from each byte's own code, overlaid by shared rows and per-page rows, and
 * are built at compile time. The encoding tables start from palette rows and keep a byte for a
 * character only when that page's decoder reads the byte back as that character; otherwise they
 * fall back to a plain letter or "?". read_record walks one record byte by byte, gathers the mark,
 * evaluation and symbol texts and the decoded text, and carries the alternate-page flag that the
 * caller threads from one record to the next.
 */
#include "gamefiles/comment_codec.h"

#include <array>
#include <cassert>
#include <span>

namespace korvane::gamefiles {

namespace {

// The cast through unsigned char keeps codes 128..255 as the same byte inside a char string.
std::string one_char(int code)
{
    return std::string(1, static_cast<char>(static_cast<unsigned char>(code)));
}

// In shared_rows the fields are a stored byte and the character it shows. In the readback and
// plain-letter rows the first field is the typed character and the second the byte stored for it,
// as build_encoder reads them.
struct ByteRow {
    std::uint8_t byte;
    std::uint8_t character;
};

// Text bytes that both pages show as another character.
constexpr std::array<ByteRow, 50> shared_rows{{
    {128, 199}, {129, 252}, {130, 233}, {131, 226}, {132, 228}, {133, 224}, {134, 229}, {135, 231},
    {136, 234}, {137, 235}, {138, 232}, {139, 239}, {140, 238}, {141, 236}, {142, 196}, {143, 197},
    {144, 201}, {145, 230}, {146, 198}, {147, 244}, {148, 246}, {149, 242}, {150, 251}, {151, 249},
    {152, 255}, {153, 214}, {154, 220}, {160, 225}, {161, 237}, {162, 243}, {163, 250}, {164, 241},
    {165, 209}, {168, 191}, {225, 223},
    // symbols
    {169, 178}, {170, 179}, {171, 189}, {172, 163}, {173, 161}, {174, 171}, {175, 187}, {188, 153},
    {190, 185}, {191, 176}, {192, 147}, {193, 133}, {198, 254}, {206, 177}, {222, 186},
}};

// Rows in which the pages differ: 0 means the byte's own character; the two
// two-character texts of the alternate page are kept apart below.
struct SplitRow {
    std::uint8_t byte;
    std::uint8_t default_char;
    std::uint8_t alt_char;
};
// A row with 0 in both columns, such as the one for 246, leaves the byte as itself in both pages
// until build_decoder marks the alternate page's two-character bytes.
constexpr std::array<SplitRow, 40> split_rows{{
    {9, 0, 147},     {127, 0, 133},   {177, 162, 0},   {178, 163, 0},   {179, 164, 0},   {180, 165, 0},
    {181, 166, 0},   {182, 167, 0},   {194, 173, 170}, {195, 174, 0},   {196, 175, 149}, {197, 170, 222},
    {199, 185, 135}, {200, 134, 137}, {201, 153, 164}, {202, 133, 167}, {203, 0, 166},   {204, 0, 165},
    {205, 0, 162},   {207, 131, 181}, {208, 130, 176}, {209, 132, 131}, {210, 146, 130}, {211, 148, 132},
    {212, 145, 146}, {213, 172, 148}, {214, 215, 145}, {215, 135, 172}, {216, 147, 215}, {217, 0, 173},
    {218, 0, 134},   {219, 222, 174}, {220, 254, 175}, {221, 170, 0},   {223, 137, 247}, {236, 247, 0},
    {241, 177, 0},   {246, 0, 0},     {247, 0, 124},   {254, 186, 32},
}};
constexpr std::uint8_t alt_dots_byte = 195;      // ".." in the alternate page
constexpr std::uint8_t alt_rr_byte = 246;        // "RR" in the alternate page

// The single character a byte decodes to, or -1 for the two-character texts.
constexpr std::array<int, 256> build_decoder(bool alt)
{
    // Later loops overwrite earlier ones: identity first, then shared rows, then per-page rows,
    // and the -1 marks last, so they win over the split rows for 195 and 246.
    std::array<int, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = i;
    }
    for (const ByteRow& row : shared_rows) {
        table[row.byte] = row.character;
    }
    for (const SplitRow& row : split_rows) {
        const std::uint8_t character = alt ? row.alt_char : row.default_char;
        if (character != 0) {
            table[row.byte] = character;
        }
    }
    if (alt) {
        table[alt_dots_byte] = -1;
        table[alt_rr_byte] = -1;
    }
    return table;
}

// Both tables are constant expressions, so build_encoder below can read them during compile-time
// evaluation.
constexpr std::array<int, 256> default_decoder = build_decoder(false);
constexpr std::array<int, 256> alt_decoder = build_decoder(true);

// The palette characters that the encoders store under another byte; 0 in a
// column means the character's own code.
struct EncodeRow {
    std::uint8_t character;
    std::uint8_t default_byte;
    std::uint8_t alt_byte;
};
constexpr std::array<EncodeRow, 39> palette_rows{{
    {124, 0, 247},   {130, 208, 210}, {131, 207, 209}, {132, 209, 211}, {133, 202, 127}, {134, 200, 218},
    {135, 215, 199}, {137, 223, 200}, {145, 212, 214}, {146, 210, 212}, {147, 216, 9},   {148, 211, 213},
    {149, 0, 196},   {153, 201, 188}, {162, 177, 205}, {163, 178, 172}, {164, 179, 201}, {165, 180, 204},
    {166, 181, 203}, {167, 182, 202}, {170, 221, 194}, {171, 174, 174}, {172, 213, 215}, {173, 194, 217},
    {174, 195, 219}, {175, 196, 220}, {176, 191, 191}, {177, 241, 206}, {178, 169, 169}, {179, 170, 170},
    {181, 0, 207},   {185, 190, 190}, {186, 254, 222}, {187, 175, 175}, {189, 171, 171}, {215, 214, 216},
    {222, 0, 197},   {247, 236, 223}, {254, 220, 198},
}};

// Typed characters whose own code reads back as another character, with the
// byte that reads back as them (the same in both pages unless noted).
constexpr std::array<ByteRow, 16> default_readback_rows{{
    {161, 173}, {191, 168}, {196, 142}, {197, 143}, {198, 146}, {199, 128}, {201, 144}, {209, 165},
    {214, 153}, {220, 154}, {222, 219}, {223, 225}, {225, 160}, {236, 141}, {241, 164}, {255, 152},
}};
constexpr std::array<ByteRow, 14> alt_readback_rows{{
    {161, 173}, {191, 168}, {196, 142}, {197, 143}, {198, 146}, {199, 128}, {201, 144}, {209, 165},
    {214, 153}, {220, 154}, {223, 225}, {225, 160}, {255, 152}, {246, 148},
}};

// Letters with an accent that no byte reads back as, and their plain letter.
constexpr std::array<ByteRow, 34> plain_letter_rows{{
    {138, 'S'}, {142, 'Z'}, {154, 's'}, {158, 'z'}, {159, 'Y'}, {192, 'A'}, {193, 'A'}, {194, 'A'}, {195, 'A'},
    {196, 'A'}, {197, 'A'}, {199, 'C'}, {200, 'E'}, {201, 'E'}, {202, 'E'}, {203, 'E'}, {204, 'I'}, {205, 'I'},
    {206, 'I'}, {207, 'I'}, {209, 'N'}, {210, 'O'}, {211, 'O'}, {212, 'O'}, {213, 'O'}, {214, 'O'}, {216, 'O'},
    {217, 'U'}, {218, 'U'}, {219, 'U'}, {220, 'U'}, {221, 'Y'}, {253, 'y'}, {246, 'o'},
}};

// A byte may be stored in a text of the page when reading it back shows the
// character: never the terminator, never an escape, never 0 (dropped), and
// 127 only in the alternate page (in the default page it switches pages).
constexpr bool storable(int byte, bool alt)
{
    return byte != comment_terminator && byte != comment_escape_byte && byte != 0 &&
           (alt || byte != comment_alt_switch_byte);
}

// Builds the encoder in three passes. The first starts from identity and applies the palette byte
// of this page. The second sends a readback character to its listed byte when its candidate does
// not read back. The third sends every character whose byte still does not read back, and the
// escape, to its plain letter or "?". As an example, character 255: its own byte is the
// terminator, so storable fails, and the readback row gives 152, which the static_asserts below
// pin.
constexpr std::array<std::uint8_t, 256> build_encoder(bool alt)
{
    const std::array<int, 256>& decoder = alt ? alt_decoder : default_decoder;
    std::array<int, 256> candidate{};
    for (int i = 0; i < 256; ++i) {
        candidate[static_cast<std::size_t>(i)] = i;
    }
    for (const EncodeRow& row : palette_rows) {
        const std::uint8_t byte = alt ? row.alt_byte : row.default_byte;
        if (byte != 0) {
            candidate[row.character] = byte;
        }
    }
    auto reads_back = [&](int character, int byte) {
        return storable(byte, alt) && decoder[static_cast<std::size_t>(byte)] == character;
    };
    // Both arms are spans, so one loop serves either page's readback table.
    for (const ByteRow& row : alt ? std::span<const ByteRow>(alt_readback_rows)
                                  : std::span<const ByteRow>(default_readback_rows)) {
        if (!reads_back(row.byte, candidate[row.byte])) {
            candidate[row.byte] = row.character;
        }
    }
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        int byte = candidate[static_cast<std::size_t>(c)];
        if (c == comment_escape_byte || !reads_back(c, byte)) {
            byte = '?';
            // The plain-letter fallback is not checked through reads_back; any character missing
            // from plain_letter_rows keeps "?".
            for (const ByteRow& row : plain_letter_rows) {
                if (row.byte == c) {
                    byte = row.character;
                }
            }
        }
        table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(byte);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> default_encoder = build_encoder(false);
constexpr std::array<std::uint8_t, 256> alt_encoder = build_encoder(true);

// These checks run on the generated tables at compile time, so an edit of any row that changes
// these entries stops the build.
static_assert(default_encoder[255] == 152 && alt_encoder[255] == 152);
static_assert(default_encoder['@'] == '?' && alt_encoder[133] == 127 && alt_encoder[147] == 9);
static_assert(default_encoder[181] == '?' && default_encoder[246] == 246 && alt_encoder[246] == 148);

// Only the two bytes marked -1 in the alternate decoder give two characters. Every other byte
// gives exactly one.
std::string decode_with(std::uint8_t byte, bool alt)
{
    const int character = (alt ? alt_decoder : default_decoder)[byte];
    if (character >= 0) {
        return one_char(character);
    }
    return byte == alt_dots_byte ? std::string("..") : std::string("RR");
}

// The reading of one record: its display text and what it did to the page.
struct RecordReading {
    std::string display;
    std::string editor_text;
    bool text_alt = false;
};

// Reads one record the way the notation pane shows it; updates alt_page.
RecordReading read_record(std::string_view record, bool& alt_page)
{
    RecordReading reading;
    int part = 0;
    std::string symbols;
    std::string text;
    std::size_t count = 0;

    // Indexes 4 and 5 are the first two text bytes. The page is switched off before the code-page
    // byte at index 3 is read, so a nonzero code-page byte still turns it back on. The "@" then
    // reads as an escape through the "E".
    if (record.size() > 5 && record[4] == '@' && record[5] == 'E') {
        alt_page = false;
    }
    // Set before the loop so that a record that ends before its code-page byte reports the page in
    // force.
    reading.text_alt = alt_page;

    // Shows one text byte (a blank for an escape) and counts it.
    auto show = [&](std::uint8_t c) {
        ++count;
        if (c != ' ') {
            const std::string shown = decode_with(c, alt_page);
            text += shown;
            reading.editor_text += shown;
            return;
        }
        text += ' ';
        reading.editor_text += ' ';
        if (count > comment_line_break_count) {
            text += '\n';
            count = 0;
        }
    };

    std::size_t i = 0;
    while (i < record.size()) {
        const auto c = static_cast<std::uint8_t>(record[i]);
        if (c == comment_terminator) {
            if (part == 5) {
                if (text.size() <= 3 && (symbols.empty() || text.size() <= 1)) {
                    symbols += text;
                } else {
                    symbols += "(" + text + ")";
                }
            }
            reading.display = symbolize_evaluations(symbols);
            ++i;
            continue;
        }
        if (part < 5) {
            ++part;
        }
        switch (part) {
        case 1:
            symbols += move_mark_text(c);
            break;
        case 2:
            symbols += evaluation_text(c);
            break;
        case 3:
            symbols += extra_symbol_text(c);
            break;
        case 4:
            if (c != 0) {
                alt_page = true;
            }
            reading.text_alt = alt_page;
            break;
        default:
            // A text byte of 0 is skipped before show, so it neither appears nor counts toward a
            // line break.
            if (c == 0) {
                break;
            }
            // Everything from the "@" up to the stop is replaced by one shown blank, so "@xyzE"
            // shows as " ". An escape with no stop runs to the end of the record.
            if (c == comment_escape_byte) {
                std::size_t j = i + 1;
                while (j < record.size() && record[j] != 'E' && record[j] != ' ' &&
                       static_cast<std::uint8_t>(record[j]) != comment_terminator) {
                    ++j;
                }
                // An "E" is used up; a blank or the terminator is read again.
                i = (j < record.size() && record[j] == 'E') ? j + 1 : j;
                show(' ');
                continue;
            }
            // The switch happens before show, so the byte 127 itself is decoded in the alternate
            // page. The page stays on for the rest of the record and for the records after it.
            if (c == comment_alt_switch_byte) {
                alt_page = true;
            }
            show(c);
            break;
        }
        ++i;
    }
    return reading;
}

std::string replace_all(const std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    // Matches are found left to right and do not overlap; the text after the last match is
    // appended after the loop.
    for (std::size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size()) {
        out.append(text, at, found - at);
        out.append(to);
    }
    out.append(text, at, std::string::npos);
    return out;
}

bool starts_with_any(const std::string& text, std::initializer_list<std::string_view> prefixes)
{
    for (std::string_view prefix : prefixes) {
        if (text.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string move_mark_text(int code)
{
    static constexpr std::array<const char*, 10> texts{"", "!", "?", "!?", "?!", "!!", "??", "#", "\x87", "\x89"};
    // Index 0 holds "", so code 0 and codes out of range both give an empty text, as in the two
    // functions below.
    return code >= 1 && code <= 9 ? texts[static_cast<std::size_t>(code)] : "";
}

std::string evaluation_text(int code)
{
    static constexpr std::array<const char*, 16> texts{
        "", "+-", "\xb1", "\xb2", "=", "\xf7", "\xb3", "\xb5", "-+", "N", "\xb0", "\x84", "\x83", "\x82", "\x93", "\x99",
    };
    return code >= 1 && code <= 15 ? texts[static_cast<std::size_t>(code)] : "";
}

std::string extra_symbol_text(int code)
{
    static constexpr std::array<const char*, 8> texts{"", "RR", "\xb9", "\x85", "\x7e", "\x9b", "\x8b", "H"};
    return code >= 1 && code <= 7 ? texts[static_cast<std::size_t>(code)] : "";
}

std::string comment_text_char(std::uint8_t byte)
{
    return decode_with(byte, false);
}

std::string comment_text_char_alt(std::uint8_t byte)
{
    return decode_with(byte, true);
}

std::uint8_t encode_comment_char(std::uint8_t character)
{
    return default_encoder[character];
}

std::uint8_t encode_comment_char_alt(std::uint8_t character)
{
    return alt_encoder[character];
}

std::string encode_comment_text(std::string_view text, bool alt_page)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (char c : text) {
        const auto character = static_cast<std::uint8_t>(c);
        bytes += static_cast<char>(alt_page ? encode_comment_char_alt(character) : encode_comment_char(character));
    }
    return bytes;
}

std::string comment_to_text(std::string_view record, bool& alt_page)
{
    return read_record(record, alt_page).display;
}

std::string symbolize_evaluations(std::string_view input)
{
    // Example: "(!)" becomes "!()" at step 3, and step 5 leaves "!".
    std::string text(input);
    // 1. Evaluation signs to their symbols, in this order.
    text = replace_all(text, "+/-", "\xb1");
    text = replace_all(text, "-/+", "\xb5");
    text = replace_all(text, "+/=", "\xb2");
    text = replace_all(text, "=/+", "\xb3");
    // 2. "(-+..." and "(+-..." put the signs in front.
    if (text.size() > 3 && starts_with_any(text, {"(-+", "(+-"})) {
        // "(-+ab)" becomes "-+(ab)"; a text of exactly "(-+" is too short and stays.
        text = text.substr(1, 2) + "(" + text.substr(3);
    }
    // 3. Leading move marks go in front.
    if (text.size() > 2 && starts_with_any(text, {"(?!", "(!?", "(!!", "(??"})) {
        text = text.substr(1, 2) + "(" + text.substr(3);
    } else if (starts_with_any(text, {"(!", "(?"})) {
        text = text.substr(1, 1) + "(" + text.substr(2);
    }
    // 4. A leading evaluation symbol goes in front.
    if (text.size() > 2 && text[0] == '(') {
        const auto second = static_cast<std::uint8_t>(text[1]);
        if (second == 177 || second == 178 || second == 179 || second == 181) {
            text = text.substr(1, 1) + "(" + text.substr(2);
        }
    }
    // 5. An empty pair of parentheses at the end goes.
    if (text.ends_with("()")) {
        text.resize(text.size() - 2);
    }
    return text;
}

CommentRecordPages comment_record_pages(std::string_view record, bool alt_before)
{
    // The caller's flag is copied, so this only reports the pages and leaves the caller's reading
    // state unchanged; comment_record_text below does the same.
    bool alt = alt_before;
    const RecordReading reading = read_record(record, alt);
    return {reading.text_alt, alt};
}

std::string comment_record_text(std::string_view record, bool alt_before)
{
    bool alt = alt_before;
    return read_record(record, alt).editor_text;
}

}  // namespace korvane::gamefiles
