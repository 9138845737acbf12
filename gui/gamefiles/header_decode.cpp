/*
 * Decodes the text parts of a game header: the result byte becomes a result or an evaluation, and
 * the record's player and source strings become the two names, the annotator and the round.
 * split_record_strings drives the string path: it splits the player string, then split_annotator
 * takes the annotator out of the source, then split_round takes the round from a name and then
 * from the source, so a round in the source overwrites one found in a name. Each part taken out is
 * removed with remove_all and the text left is trimmed.
 */
#include "gamefiles/header_decode.h"

#include "gamefiles/cbf_format.h"
#include "gamefiles/comment_codec.h"
#include "gamefiles/leading_number.h"

namespace korvane::gamefiles {

namespace {

// The text with every occurrence of part removed.
std::string remove_all(const std::string& text, const std::string& part)
{
    // An empty part would match at every position without advancing, so the text comes back
    // unchanged.
    if (part.empty()) {
        return text;
    }
    std::string out;
    std::size_t at = 0;
    // Each match copies the text before it and resumes after it, so with part "[x]" the text
    // "a[x]b[x]" gives "ab".
    for (std::size_t found; (found = text.find(part, at)) != std::string::npos; at = found + part.size()) {
        out.append(text, at, found - at);
    }
    out.append(text, at, std::string::npos);
    return out;
}

}  // namespace

std::string trim_blanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string header_evaluation_text(int code)
{
    if (code == 14 || code == 15) {
        return std::to_string(code);
    }
    return evaluation_text(code);
}

void decode_result(std::uint8_t result, chess::GameHeader& header)
{
    // A decided game or a draw keeps hdr_eval at "0"; only the evaluation case replaces it.
    header.hdr_eval = std::to_string(0);
    switch (result & 3) {
    case cbf_result_black_won:
        header.hdr_result = "0-1";
        break;
    case cbf_result_draw:
        header.hdr_result = "1/2";
        break;
    case cbf_result_white_won:
        header.hdr_result = "1-0";
        break;
    default: {
        // The evaluation code is bits 2-5: a byte of 0x2B gives (0x2B >> 2) & 15 = 10.
        const int code = (result >> 2) & 15;
        header.hdr_eval = std::to_string(code);
        header.hdr_result = header_evaluation_text(code);
        break;
    }
    }
}

void split_annotator(std::string& source, chess::GameHeader& header)
{
    header.hdr_annotator.clear();
    const std::size_t open = source.find('[');
    const std::size_t close = source.find(']');
    // Only the first "[" and the first "]" are used, so a "]" that comes before the "[" leaves the
    // annotator empty and the source as it was.
    if (open != std::string::npos && close != std::string::npos && close > open) {
        header.hdr_annotator = source.substr(open + 1, close - open - 1);
        source = trim_blanks(remove_all(source, "[" + header.hdr_annotator + "]"));
    }
}

void split_round(std::string& source, std::string& white, std::string& black,
                 chess::GameHeader& header)
{
    header.hdr_round.clear();
    std::string scratch;
    // 1. A round in a name: "(...)" when the name holds no "/".
    for (std::string* name : {&white, &black}) {
        const std::size_t open = name->find('(');
        const std::size_t close = name->find(')');
        if (open != std::string::npos && close != std::string::npos && close > open &&
            name->find('/') == std::string::npos) {
            scratch = name->substr(open + 1, close - open - 1);
            // leading_number gives 0 for "x" or "", so "(x)" stays in the name while "(3)" becomes
            // the round.
            if (leading_number(scratch) != 0) {
                header.hdr_round = scratch;
                *name = trim_blanks(remove_all(*name, "(" + header.hdr_round + ")"));
            }
        }
    }
    // 2. The last "(" of the source counts unless a "/" stands right before
    //    it (a "(" among the first four characters always counts).
    std::string rest = source;
    bool found = false;
    // Each pass cuts rest after one "(", so at the end rest holds the text after the last "(" and
    // found holds only the last one's verdict.
    for (std::size_t open; (open = rest.find('(')) != std::string::npos;) {
        const std::size_t position = open + 1;  // 1-based
        if (position < 5) {
            found = true;
        } else {
            // A "/" one or two characters before the "(" stops it counting; position 5 or more
            // means open is at least 4, so open - 2 is in range.
            found = rest[open - 1] != '/' && rest[open - 2] != '/';
        }
        rest = rest.substr(open + 1);
    }
    if (found) {
        const std::size_t close = rest.find(')');
        if (close != std::string::npos) {
            scratch = rest.substr(0, close);
            if (leading_number(scratch) != 0) {
                header.hdr_round = scratch;
                source = trim_blanks(remove_all(source, "(" + header.hdr_round + ")"));
            }
        }
    }
}

void split_record_strings(const std::string& player, std::string& source, std::string& white,
                          std::string& black, chess::GameHeader& header)
{
    white = player;
    black.clear();
    // Only the first dash splits: "A-B-C" gives white "A" and black "B-C"; with no dash the whole
    // string is white.
    if (const std::size_t dash = player.find('-'); dash != std::string::npos) {
        white = player.substr(0, dash);
        black = player.substr(dash + 1);
    }
    split_annotator(source, header);
    split_round(source, white, black, header);
}

}  // namespace korvane::gamefiles
