#include "database/record_copy.h"

#include <algorithm>
#include <variant>

#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "pgn/pgn_import.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

void DamagedGames::report(chess::WindowServices& window) const {
    if (games.empty()) return;
    std::string text;
    for (const std::int64_t game : games) {
        if (!text.empty()) text += "\r\n";
        text += pgn::error_in_game_message + std::to_string(game);
    }
    window.message_box(text);
}

WriteProgress::WriteProgress(DatabaseWindow& dw, std::int64_t steps, const char* activity) : dw_(dw) {
    std::int64_t maximum = std::max<std::int64_t>(steps, 1);
    if (maximum > write_progress_limit) {
        scale_ = static_cast<double>(write_progress_limit) / static_cast<double>(maximum);
        maximum = write_progress_limit;
    }
    dw_.progress.set_progress_range(1, maximum);
    dw_.progress.set_progress_visible(true);
    dw_.window.set_status_panel(activity_panel, activity);
    dw_.window.set_busy_pointer(true);
}

WriteProgress::~WriteProgress() {
    // The running count ends on the last step taken, which its every
    // hundredth step may not have shown.
    if (last_step_ % write_progress_step != 0)
        dw_.window.set_status_panel(pgn::game_number_panel, std::to_string(last_step_));
    dw_.progress.set_progress_visible(false);
    dw_.window.set_status_panel(activity_panel, "");
    dw_.window.set_busy_pointer(false);
}

bool WriteProgress::step(std::int64_t i) {
    last_step_ = i;
    if (i % write_progress_step == 0) {
        dw_.progress.set_progress_value(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(static_cast<double>(i) * scale_), 1,
                                     write_progress_limit));
        dw_.window.set_status_panel(pgn::game_number_panel, std::to_string(i));
    }
    dw_.window.process_events();
    if (dw_.progress.stop_requested()) {
        dw_.progress.clear_stop_request();
        return true;
    }
    return false;
}

std::optional<RefusedRecord> add_checked_record(gf::CbfRecordReader& source, std::int64_t game,
                                                gf::CbfPairWriter& writer, std::span<const std::uint8_t> made,
                                                DamagedGames* kept) {
    // The bytes are read before they are decoded, and decoded before they
    // are added: a damaged record would stay in the target for good.
    std::span<const std::uint8_t> bytes = made;
    if (made.empty()) {
        auto stored = source.stored(game);
        if (const std::string* message = std::get_if<std::string>(&stored))
            return RefusedRecord{RecordRefusal::damaged, *message};
        bytes = std::get<std::span<const std::uint8_t>>(stored);
    }
    gf::CbfCodecState codec;
    auto decoded = source.decode(codec, game, bytes);
    if (const std::string* damage = std::get_if<std::string>(&decoded)) {
        // A base rewritten into itself keeps its own damaged record as it was.
        if (kept == nullptr || !made.empty()) return RefusedRecord{RecordRefusal::damaged, *damage};
        kept->games.push_back(writer.game_count() + 1);  // its number in the rewritten base
    }
    if (!writer.fits(1, static_cast<std::int64_t>(bytes.size())))
        return RefusedRecord{RecordRefusal::target_full, gf::index_limit_failure(writer.base())};
    if (auto failure = writer.add_record(bytes)) return RefusedRecord{RecordRefusal::write_failed, *failure};
    return std::nullopt;
}

CopyRun copy_stored_records(DatabaseWindow& dw, gf::CbfRecordReader& source, const std::vector<std::int64_t>& games,
                            gf::CbfPairWriter& writer, WriteProgress& progress, std::int64_t progress_offset,
                            DamagedGames* kept) {
    CopyRun run;
    std::int64_t i = progress_offset;
    for (const std::int64_t game : games) {
        if (progress.step(++i)) {
            run.stopped = true;
            break;
        }
        if (game < 1 || game > source.game_count()) continue;
        if (auto refused = add_checked_record(source, game, writer, {}, kept)) {
            dw.window.message_box(refused->message);
            run.failed = true;
            return run;
        }
        ++run.added;
    }
    return run;
}

bool open_source(DatabaseWindow& dw, const std::string& base, gf::CbfRecordReader& source) {
    gf::CbfCodecState codec;
    if (auto message = source.open(codec, base)) {
        dw.window.message_box(*message);
        return false;
    }
    return true;
}

bool lock_base(DatabaseWindow& dw, const std::string& base, gf::WriterLock& lock) {
    if (auto failure = gf::lock_pair(lock, base)) {
        dw.window.message_box(*failure);
        return false;
    }
    return true;
}

bool begin_target(DatabaseWindow& dw, gf::CbfCodecState& codec, WriteTarget& target, std::int64_t games,
                  std::int64_t bytes, gf::CbfPairWriter& writer) {
    // A target is looked at again under the writer lock, which the writer
    // then keeps.
    gf::WriterLock lock;
    if (target.append && data_without_index(target.base)) {
        // Appending after an index without its header would write over the
        // data file from its start: the user is asked, as Save game asks.
        if (!dw.window.ask_yes_no(missing_index_question(target.base))) return false;
        // Under the lock a pair that another program completed meanwhile
        // gets the games added to its games.
        if (!lock_base(dw, target.base, lock)) return false;
        target.append = appendable_pair(target.base);
    }
    // A target chosen as new that exists by now is not replaced.
    if (target.must_be_new) {
        if (!lock_base(dw, target.base, lock)) return false;
        if (cbf_target_exists(target.base)) {
            dw.window.message_box(target_exists_failure(target.base));
            return false;
        }
    }
    auto failure = target.append ? writer.begin_append(codec, target.base) : writer.begin_new(target.base);
    if (failure) {
        dw.window.message_box(*failure);
        return false;
    }
    if (!writer.fits(games, bytes)) {
        writer.abandon();
        dw.window.message_box(gf::index_limit_failure(target.base));
        return false;
    }
    return true;
}

std::string games_written_message(std::int64_t added, bool append, const std::string& base) {
    return std::to_string(added) + (append ? " games appended to " : " games saved to ") + base;
}

}  // namespace korvane::database
