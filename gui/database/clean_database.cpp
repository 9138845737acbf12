/*
 * Strips comments, variations or both from the games of the loaded CBF base by rewriting it.
 * clean_database asks for confirmation, locks the base, opens a reader, checks the game list
 * against the pair it opened, then reads each listed game, cleans it with clean_record and adds it
 * to a new pair. Damaged records are copied unchanged and reported afterwards, and the base is
 * shown again whether or not the rewrite finished.
 */
#include "database/clean_database.h"

#include <variant>

#include "database/export_games.h"
#include "database/record_copy.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_pair_writer.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/comment_codec.h"
#include "gamefiles/game_loader.h"
#include "gamefiles/header_decode.h"

namespace korvane::database {

namespace gf = korvane::gamefiles;

// The variation pass runs before the comment pass, so with both flags set the comment pass sees
// only main-line bytes.
void clean_record(gf::CbfRecord& record, bool no_comments, bool no_variations) {
    if (no_variations) {
        // Records pair with commented move bytes in order: the k-th flagged byte anywhere in the
        // stream owns the k-th record.
        const std::vector<std::string> records = gf::split_comments_block(record.comments_block);
        std::vector<std::uint8_t> moves;
        std::vector<std::uint8_t> kept_block;
        std::size_t next_record = 0;
        int depth = 0;
        for (const std::uint8_t byte : record.move_bytes) {
            if (byte == gf::variation_start_byte) {
                ++depth;
                continue;
            }
            if (byte == gf::variation_end_byte) {
                // An end byte without a matching start is ignored rather than driving depth below
                // zero.
                if (depth > 0) --depth;
                continue;
            }
            const bool flagged = gf::is_commented_move_byte(byte);
            if (depth == 0) {
                moves.push_back(byte);
                if (flagged && next_record < records.size()) {
                    kept_block.insert(kept_block.end(), records[next_record].begin(), records[next_record].end());
                }
            }
            // next_record advances for flagged bytes inside variations too, so their records are
            // skipped. Example: flags on a main move, a variation move and a main move keep
            // records 0 and 2.
            if (flagged) ++next_record;
        }
        record.move_bytes = std::move(moves);
        record.comments_block.clear();
        // The lead byte is written only when at least one record survives; otherwise the block
        // stays empty.
        if (!kept_block.empty()) {
            record.comments_block.push_back(gf::comment_block_lead);
            record.comments_block.insert(record.comments_block.end(), kept_block.begin(), kept_block.end());
        }
    }
    if (no_comments) {
        chess::GameHeader header;
        gf::split_annotator(record.source, header);
        for (std::uint8_t& byte : record.move_bytes) {
            if (gf::is_commented_move_byte(byte)) byte = static_cast<std::uint8_t>(byte & ~gf::comment_flag);
        }
        record.comments_block.clear();
    }
}

bool clean_database(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options, bool no_comments,
                    bool no_variations) {
    // A busy database is left alone without a message.
    if (db.busy) return false;
    DatabaseState& state = db.state;
    if (state.database_name.empty() || state.database_type != type_cbf || state.game_count == 0) {
        dw.window.message_box(load_cbf_first_message);
        return false;
    }
    const char* question = no_comments && no_variations ? clean_all_question
                           : no_comments                ? clean_comments_question
                                                        : clean_variants_question;
    // A No, including the answer of a window that cannot ask, stops before anything is locked or
    // opened.
    if (!dw.window.ask_yes_no(question)) return false;
    gf::CommandWriterWait writer_wait;
    // The base is held from the check of the list to the end of the rewrite.
    gf::WriterLock lock;
    if (!lock_base(dw, db.state.database_name, lock)) return false;
    const std::string base = state.database_name;
    gf::CbfCodecState codec;
    gf::CbfRecordReader reader;
    if (auto message = reader.open(codec, base)) {
        dw.window.message_box(*message);
        return false;
    }
    // The games are taken in list order from the pair opened: it must be the one listed.
    const auto list = check_list(db, dw, options, reader.index());
    if (!list) return false;
    const std::vector<std::int64_t> games = list->games(ListRows{});
    bool written = false;
    DamagedGames damaged;
    {
        LongOperation running(db);
        gf::CbfPairWriter writer;
        // A clean never makes a record longer, so the base's own size fits.
        if (auto message = writer.begin_new(base)) {
            dw.window.message_box(*message);
            return false;
        }
        bool stopped = false;
        bool failed = false;
        {
            WriteProgress progress(dw, static_cast<std::int64_t>(games.size()), cleaning_text);
            std::int64_t i = 0;
            for (const std::int64_t g : games) {
                // A true from progress.step ends the loop as a stop, and the new pair is then
                // never finished.
                if (progress.step(++i)) {
                    stopped = true;
                    break;
                }
                // Game numbers outside the reader's range are skipped without a message.
                if (g < 1 || g > reader.game_count()) continue;
                auto record = reader.read(codec, g);
                std::optional<std::string> message;
                if (auto* cleaned = std::get_if<gf::CbfRecord>(&record)) {
                    clean_record(*cleaned, no_comments, no_variations);
                    message = writer.add_record(gf::encode_record(codec, *cleaned));
                } else {
                    // A damaged record is taken unchanged and reported by its number in the
                    // rewritten base.
                    auto stored = reader.stored(g);
                    if (auto* failure = std::get_if<std::string>(&stored)) {
                        message = *failure;
                    } else {
                        // The number noted is the place the record will take in the new pair, read
                        // before add_record appends it.
                        damaged.games.push_back(writer.game_count() + 1);
                        message = writer.add_record(std::get<std::span<const std::uint8_t>>(stored));
                    }
                }
                // The first read or write failure shows its message and ends the loop.
                if (message) {
                    dw.window.message_box(*message);
                    failed = true;
                    break;
                }
            }
        }
        // finish runs only after a full pass, so neither a stopped nor a failed rewrite is
        // finished.
        if (!stopped && !failed) {
            if (auto message = writer.finish(codec)) {
                dw.window.message_box(*message);
            } else {
                written = true;
            }
        }
        // abandon is called in every case that reaches this line, after a successful finish as
        // well.
        writer.abandon();
    }
    // The lock is released before the damaged games are reported and the base is shown again.
    lock.release();
    damaged.report(dw.window);
    show_written_database(db, dw, options, base, type_cbf);
    // True only when finish reported no error.
    return written;
}

}  // namespace korvane::database
