// Copying stored game records from one CBF base into a target pair, byte for
// byte and in a given order: the road of the export, the deletions and the
// CBF merge. The target is written through the pair writers, so a kill, a
// full disk or a stop leaves the old target or the complete new one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "database/game_database.h"
#include "database/write_targets.h"
#include "gamefiles/cbf_pair_writer.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/cbi_index.h"

namespace korvane::database {

inline constexpr const char* no_matches_message = "no matches found";
inline constexpr const char* exporting_games_text = "Exporting games";
inline constexpr const char* searching_exporting_text = "Searching and exporting games";
// Largest range of ProgressBar1, and how often the long runs move it.
inline constexpr std::int64_t write_progress_limit = 32767;
inline constexpr std::int64_t write_progress_step = 100;

// Games of a clean whose record's parts overrun its length: kept in the
// base as they were, reported once at the end of a run as "error in game: "
// and the number each has in the rewritten base.
struct DamagedGames {
    std::vector<std::int64_t> games;
    // Shows the report when there is one.
    void report(chess::WindowServices& window) const;
};

// Progress of a run over a known number of steps: ProgressBar1 scaled to at
// most 32767, moved every 100 steps with the step in panel 9, which ends on
// the last step taken; panel 10 the activity text.
class WriteProgress {
  public:
    WriteProgress(DatabaseWindow& dw, std::int64_t steps, const char* activity);
    ~WriteProgress();
    WriteProgress(const WriteProgress&) = delete;
    WriteProgress& operator=(const WriteProgress&) = delete;
    // Moves to step i (1-based); lets pending events run. Returns true when
    // the stop command asked the run to end (the request is then cleared).
    bool step(std::int64_t i);

  private:
    DatabaseWindow& dw_;
    double scale_ = 1.0;
    std::int64_t last_step_ = 0;  // the step last taken (0: none)
};

// Why a game's record did not go into a target: its record cannot be read
// or what would be written does not decode (the message names the source's
// data file and the game), the target's index has no room for it, or the
// target could not be written (the writer is then abandoned).
enum class RecordRefusal { damaged, target_full, write_failed };
struct RefusedRecord {
    RecordRefusal cause = RecordRefusal::damaged;
    std::string message;
};

// The one road by which a stored game record of one base goes into another
// base: adds the record of game (1-based, of source) to writer, which has
// begun, once what is written decodes. `made`, when not empty, is written
// in place of the stored record (the record with its header rewritten) and
// is what is decoded. A rewrite of the source into itself passes `kept`: a
// record that reads but does not decode is then added as it was and its
// number in the target noted there. Returns nothing once the record is added.
std::optional<RefusedRecord> add_checked_record(gamefiles::CbfRecordReader& source, std::int64_t game,
                                                gamefiles::CbfPairWriter& writer,
                                                std::span<const std::uint8_t> made = {},
                                                DamagedGames* kept = nullptr);

// Adds the stored records of games (numbers of the source pair, in the
// order given) to a writer that has begun, each through
// add_checked_record. Numbers outside the source are passed over. On a stop
// returns with stopped set and the games added so far. A record that cannot
// be read, or that does not decode, is never written: its message (naming
// the source's data file and the game) is shown and the run returns failed;
// the caller then abandons the writer, which leaves the target as it was.
// The one exception is a rewrite of the source itself (delete game, delete
// marked): given `kept`, a record that reads but does not decode stays as
// it was, as clean keeps it, and its number in the target is noted there
// for the report; nothing new is damaged. Any other refusal (a full index,
// a failed write) fails the run the same way.
struct CopyRun {
    std::int64_t added = 0;
    bool stopped = false;
    bool failed = false;
};
// The source pair must have been opened before the writer began (opening a
// pair finishes or clears a replacement of that base).
CopyRun copy_stored_records(DatabaseWindow& dw, gamefiles::CbfRecordReader& source,
                            const std::vector<std::int64_t>& games, gamefiles::CbfPairWriter& writer,
                            WriteProgress& progress, std::int64_t progress_offset = 0,
                            DamagedGames* kept = nullptr);

// Opens the pair at base for a copy; shows the message and returns false
// when it cannot be opened.
bool open_source(DatabaseWindow& dw, const std::string& base, gamefiles::CbfRecordReader& source);

// Takes the writer lock of base. A command that rewrites the open base by
// its list takes it before the list is checked: no other writer can then
// change the base between the check and the rewrite. Shows the message
// (another writer holds the base, a name too long, a file the user may not
// write) and returns false when it cannot be taken.
bool lock_base(DatabaseWindow& dw, const std::string& base, gamefiles::WriterLock& lock);

// Starts the writer on target (a new pair, or an append after the target's
// checked index) when bytes more in games more records still fit its index;
// otherwise shows the message and returns false with nothing written. A
// target that must be new and exists by now is refused ("File already
// exists:"). An append to a data file whose index is missing or has no
// header asks missing_index_question first: No writes nothing, Yes writes a
// new pair (target.append becomes false) unless the pair has become
// appendable meanwhile.
bool begin_target(DatabaseWindow& dw, gamefiles::CbfCodecState& codec, WriteTarget& target,
                  std::int64_t games, std::int64_t bytes, gamefiles::CbfPairWriter& writer);

// The message after a run that wrote games: n " games appended to " base, or
// n " games saved to " base.
std::string games_written_message(std::int64_t added, bool append, const std::string& base);

}  // namespace korvane::database
