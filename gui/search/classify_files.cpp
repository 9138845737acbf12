/*
 * Writes an ECO code found in an opening book into the header of a stored game record. classify
 * unscrambles the header through codec_, checks the lengths, asks once per run about overwriting
 * an existing code, and calls book_code, which replays the first moves in work_ and searches the
 * book from the deepest ply back. A found code goes into a copy of the header, which is scrambled
 * again and followed in out_ by the rest of the record unchanged; the returned span points into
 * out_ until the next call.
 */
#include "search/classify_files.h"

#include "chess/board.h"
#include "chess/replay.h"
#include "openings/book_record.h"

#include <algorithm>

namespace korvane::search {

namespace {

constexpr int eco_number_last = 500;  // E99

}  // namespace

EcoCode eco_code_of_book_field(std::int16_t eco)
{
    if (eco == openings::no_eco) return {};
    // Adding 32768 maps the signed field onto 0 to 65535, so the remainder and quotient are taken
    // from a non-negative value.
    const int u = eco + 32768;
    EcoCode code{u % openings::eco_subcode_factor, u / openings::eco_subcode_factor};
    if (code.number == 0 || code.number > eco_number_last) return {};
    return code;
}

void set_header_eco(std::array<std::uint8_t, gamefiles::cbf_header_size>& plain, EcoCode code)
{
    using namespace gamefiles;
    const EcoHeaderBits bits = eco_header_bits(code.number);
    // The top two bits of each length byte take the code while its low six bits, the lengths,
    // stay; the flags byte is replaced whole.
    plain[hdr_player_len_byte] = static_cast<std::uint8_t>((plain[hdr_player_len_byte] & 63) | bits.player_len_bits);
    plain[hdr_source_len_byte] = static_cast<std::uint8_t>((plain[hdr_source_len_byte] & 63) | bits.source_len_bits);
    plain[hdr_flags_byte] = bits.flags_bits;
    plain[hdr_eco_sub_byte] = pack_eco_subcode(code.subcode);
}

FileClassifier::FileClassifier(const openings::BookFile& book, int book_depth)
    : book_(book), work_(std::make_unique<chess::GameState>())
{
    work_->options.book_depth = book_depth;
    work_->setup_flag = false;
}

FileClassifier::~FileClassifier() = default;

ClassifiedGame FileClassifier::classify(std::span<const std::uint8_t> stored, EcoOverwriteAnswers& answers,
                                        const EcoQuestion& question)
{
    using namespace gamefiles;
    ClassifiedGame copy{ClassifyOutcome::copied, stored};
    // 1. The header.
    if (stored.size() < static_cast<std::size_t>(cbf_header_size)) return {ClassifyOutcome::damaged, stored};
    std::copy_n(stored.begin(), cbf_header_size, codec_.cbf_header_buf.begin());
    unscramble_header(codec_);
    // A copy, since codec_'s buffer is reused to scramble the new header.
    const auto plain = codec_.cbf_header_buf;
    // 2. A game from a set-up position keeps its record.
    if ((plain[hdr_flags_byte] & cbf_flag_setup) != 0) return copy;
    const std::size_t player = plain[hdr_player_len_byte] & 63;
    const std::size_t source = plain[hdr_source_len_byte] & 63;
    const int moves = plain[hdr_moves_high] * 256 + plain[hdr_moves_low];
    const std::size_t comments = static_cast<std::size_t>(plain[hdr_comments_len_high] * 256 + plain[hdr_comments_len_low]);
    const std::size_t moves_at = static_cast<std::size_t>(cbf_header_size) + player + source;
    // The header's move count is one more than the move bytes: with player 10, source 5, moves 41
    // and no comments, the moves start at cbf_header_size + 15 and the record ends 40 bytes later.
    const std::size_t count = moves > 0 ? static_cast<std::size_t>(moves - 1) : 0;
    const std::size_t length = moves_at + count + comments;
    if (moves < 1 || length > stored.size()) return {ClassifyOutcome::damaged, stored};
    if (count > static_cast<std::size_t>(chess::stream_size)) return {ClassifyOutcome::beyond_model, stored};
    // 3. The ECO question for a game that has a code.
    const int existing =
        eco_number_from_header(plain[hdr_player_len_byte], plain[hdr_source_len_byte], plain[hdr_flags_byte]);
    // answers lives across calls, so one always or never answer holds for the rest of the run; a
    // missing question counts as cancelled.
    if (existing > 0 && !answers.never && !answers.always) {
        switch (question ? question() : EcoAnswer::cancelled) {
        case EcoAnswer::cancelled: return {ClassifyOutcome::cancelled, {}};
        case EcoAnswer::always_overwrite:
            answers.always = true;
            answers.overwrite = true;
            break;
        case EcoAnswer::never_overwrite:
            answers.never = true;
            answers.overwrite = false;
            break;
        case EcoAnswer::overwrite: answers.overwrite = true; break;
        }
    }
    // 4.
    if (existing > 0 && !answers.overwrite) return copy;
    // 5, 6.
    const std::optional<std::int16_t> eco = book_code(stored, moves_at, count);
    // No book position found keeps the record as stored.
    if (!eco) return copy;
    // Re-encode: the new header, then the parts as they were stored.
    std::array<std::uint8_t, cbf_header_size> header = plain;
    set_header_eco(header, eco_code_of_book_field(*eco));
    codec_.cbf_header_buf = header;
    scramble_header(codec_);
    out_.assign(codec_.cbf_header_buf.begin(), codec_.cbf_header_buf.end());
    // Only length bytes are written, so any bytes stored after the comments are dropped.
    out_.insert(out_.end(), stored.begin() + cbf_header_size, stored.begin() + static_cast<std::ptrdiff_t>(length));
    return {ClassifyOutcome::classified, out_};
}

std::optional<std::int16_t> FileClassifier::book_code(std::span<const std::uint8_t> stored, std::size_t moves_at,
                                                      std::size_t count)
{
    chess::GameState& g = *work_;
    // The replay reads the bytes before index book_depth and looks one ahead.
    const std::size_t read = std::min(count, static_cast<std::size_t>(std::max(g.options.book_depth, 0)) + 1);
    std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(moves_at), read, g.move_bytes.begin());
    gamefiles::unscramble_move_prefix(std::span<std::uint8_t>(g.move_bytes.data(), read), count);
    g.ply_count = static_cast<int>(read);
    g.setup_flag = false;
    const int played = chess::replay_for_classification(g);
    openings::CbkEntry record;
    // From the last replayed ply back, so the deepest position in the book gives the code; plies
    // without move text are skipped.
    for (int ply = played; ply >= 1; --ply) {
        if (g.move_text[ply].empty()) continue;
        g.board_level = 0;
        g.current_ply = ply;
        (void)chess::restore_position(g, ply);
        chess::make_position_key(g);
        if (book_.search(g.current_cbk_entry, record) != 0) return openings::eco_field(record);
    }
    return std::nullopt;
}

}  // namespace korvane::search
