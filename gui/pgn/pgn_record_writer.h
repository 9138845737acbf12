// Turns one PGN game, as the import gathered it (tag values, move tokens and
// their annotations), into one CBF game record: resolves the moves into
// move bytes from the start or set-up position, packs the tag values into
// the header fields and strings, and writes one comment record for every
// move byte that carries the comment flag.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/game_state.h"
#include "gamefiles/cbf_record.h"
#include "pgn/pgn_headers.h"
#include "pgn/pgn_tokenizer.h"

namespace korvane::pgn {

// The text of a PGN comment (braces included) as comment-text bytes of the
// default code page: each "#XX" escape becomes the symbol bytes it stands
// for, every other character the byte that shows it in that page. The
// tokenizer of the import uses it as its comment decoder.
std::string comment_to_default_page(std::string_view comment);

// The text bytes of a record in the page the user's option selects: default
// page bytes unchanged, or, for the alternate page, each byte read in the
// default page and stored as the alternate byte that shows the same.
std::string comment_text_for_page(std::string_view default_page_text, bool alt_page);

// True when a PGN export of the stored text of a comment (braces included,
// as the tokenizer hands it over) writes every character of it back as it
// stands. False when a character is stored as a byte that the export writes
// otherwise: one that the comment code page keeps as a chess symbol (a
// typographic quote or dash as " diag. " or "+/-"), as a plain letter or as
// "?". The "#XX" escapes ask for symbols and are not counted.
bool comment_keeps_characters(std::string_view comment, bool alt_page);

// What became of one game.
struct ImportRecord {
    enum class Outcome {
        written,  // complete (a variation may have been cut, see note)
        cut,      // written up to an unreadable main-line move
        skipped,  // not written
    };
    Outcome outcome = Outcome::skipped;
    gamefiles::CbfRecord record;  // when not skipped
    std::string reason;           // why cut or skipped
    std::string note;             // a variation that was cut, when written
    // What else was not stored whole (an ECO code, cut comments), when written.
    std::vector<std::string> notes;
    // White and Black, or Event, Site, Round and Annotator, were longer than
    // the 63 characters of the field they share and were cut.
    bool players_cut = false;
    bool source_cut = false;
};

// Builds the record of one game. g is scratch: its board levels and move
// bytes are overwritten. alt_page is the user's comment code-page option.
ImportRecord build_import_record(chess::GameState& g, const PgnTags& tags,
                                 const MoveTextTokenizer& tokens, bool alt_page);

}  // namespace korvane::pgn
