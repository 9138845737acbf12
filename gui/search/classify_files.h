// The per-game step of "Classify all games from CBF file": every game of the
// chosen files goes to the target; a game that the loaded book classifies
// goes with a header that carries the book's ECO number and sub-code (only
// the header is decoded and re-encoded, every other byte is the stored
// one), every other game as its stored record, byte for byte.
//
// A game is classified by the rule of "Classify game opening": its main line
// is replayed silently up to the book depth, and the positions after the
// moves of this replay are looked up in the book from the deepest down; the
// first one found gives the code.
#pragma once

#include "chess/game_state.h"
#include "gamefiles/cbf_format.h"
#include "openings/book_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace korvane::search {

// Answers of frmMessage's ECO question ("ECO code already exists.").
enum class EcoAnswer { cancelled, always_overwrite, never_overwrite, overwrite };
using EcoQuestion = std::function<EcoAnswer()>;

// The ECO answers of one run (reset once per run; "Always" and "Never" hold
// for the rest of it, over all its files).
struct EcoOverwriteAnswers {
    bool always = false;
    bool never = false;
    bool overwrite = false;
};

// ECO number and sub-code that a book record's eco field gives a game:
// -32768, and a number part of 0 or above 500, give no code (0, 0).
struct EcoCode {
    int number = 0;
    int subcode = 0;
    bool operator==(const EcoCode&) const = default;
};
EcoCode eco_code_of_book_field(std::int16_t eco);

// Writes ECO number and sub-code into a plain header: bytes 4 and 5 keep
// their length bits and take the ECO bits; bytes 10 and 11 are rebuilt from
// the code alone (the game has no set-up position). No other byte changes.
void set_header_eco(std::array<std::uint8_t, gamefiles::cbf_header_size>& plain, EcoCode code);

enum class ClassifyOutcome {
    copied,      // written as stored
    classified,  // written with the book's code in its header
    cancelled,   // the ECO question was closed: the run ends, nothing written
    damaged,     // the record's parts overrun its length: copied as stored, reported
    beyond_model,  // more move bytes than the game model holds: copied as stored, reported
};

struct ClassifiedGame {
    ClassifyOutcome outcome = ClassifyOutcome::copied;
    // The bytes to write (the stored record, or the re-encoded one); valid
    // until the next call.
    std::span<const std::uint8_t> bytes;
};

class FileClassifier {
public:
    // book: the loaded book, open for the whole run; book_depth: the plies
    // (move bytes) the replay may walk.
    FileClassifier(const openings::BookFile& book, int book_depth);
    ~FileClassifier();
    FileClassifier(const FileClassifier&) = delete;
    FileClassifier& operator=(const FileClassifier&) = delete;

    // The step of one game given as its stored record. A game with a code
    // asks question unless answers say always or never.
    ClassifiedGame classify(std::span<const std::uint8_t> stored, EcoOverwriteAnswers& answers,
                            const EcoQuestion& question);

private:
    // The book's eco field of the deepest main-line position replayed that
    // the book holds, or nothing.
    std::optional<std::int16_t> book_code(std::span<const std::uint8_t> stored, std::size_t moves_at,
                                          std::size_t count);

    const openings::BookFile& book_;
    std::unique_ptr<chess::GameState> work_;
    gamefiles::CbfCodecState codec_;
    std::vector<std::uint8_t> out_;
};

}  // namespace korvane::search
