#pragma once

// The CBF/CBI game database format: a ".cbi" index of big-endian 32-bit
// words and a ".cbf" file of scrambled game records. Every byte position,
// constant and scrambling step here is part of an outside format.
//
// cbi index, word k at offset 4 * k (most significant byte first):
//   word 0         G + 1 (G = number of games; 0 also means no games)
//   word j, 1..G   offset_j + j + 1 (offset_j = 0-based offset of game j)
//   word G + 1     end + G + 2 (end = offset just past the last record)
//
// cbf game record at offset_j, each part directly after the previous one:
//   header            14 bytes, scrambled (scramble_header)
//   player string     P = player_len_byte & 63 bytes, scrambled with the
//   source string     S = source_len_byte & 63 bytes  (scramble_strings)
//   move bytes        c = moves - 1 bytes, byte 0 plain, 1..c-1 scrambled
//   comments block    L = comments_len bytes, plain (comment_codec.h)
//   set-up position   33 bytes when bit 0 of flags is set, plain

#include "gamefiles/large_array.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::gamefiles {

// Sizes and limits of the format.
inline constexpr int cbf_header_size = 14;
inline constexpr int cbf_setup_size = 33;
inline constexpr int cbi_word_size = 4;
inline constexpr int cbf_string_max = 63;
inline constexpr int cbf_comments_max = 65535;
inline constexpr int cbf_move_bytes_max = 65534;
inline constexpr int cbf_year_base = 1900;
inline constexpr int cbf_year_unknown = 127;
inline constexpr int cbf_year_min = 1772;
inline constexpr int cbf_year_max = 2026;
inline constexpr int cbf_elo_base = 1600;
inline constexpr int cbf_elo_step = 5;
inline constexpr int cbf_elo_code_max = 255;
inline constexpr int cbf_elo_max = cbf_elo_base + cbf_elo_step * cbf_elo_code_max;  // 2875
// The longest record the lengths in a header can describe.
inline constexpr int cbf_record_max = cbf_header_size + 2 * cbf_string_max + cbf_move_bytes_max + cbf_comments_max +
                                      cbf_setup_size;
inline constexpr int cbf_eco_max = 511;
inline constexpr int cbf_eco_subcode_max = 127;

// Scrambling constants.
inline constexpr std::uint8_t cbf_header_mask_seed = 101;
inline constexpr std::uint8_t cbf_header_mask_factor = 3;
inline constexpr std::uint8_t cbf_string_mask_factor = 3;
inline constexpr std::uint8_t cbf_move_mask_seed_factor = 49;
inline constexpr std::uint8_t cbf_move_mask_factor = 7;
inline constexpr int cbf_check_factor = 7873;

// Byte positions of the 14 plain header bytes.
enum CbfHeaderByte : int {
    hdr_year_byte = 0,         // year - 1900, two's complement; 127 unknown
    hdr_result_byte = 1,       // bits 0-1 result code, bits 2-5 evaluation code
    hdr_moves_high = 2,        // moves = c + 1, 16 bits, high byte first
    hdr_moves_low = 3,
    hdr_player_len_byte = 4,   // bits 0-5 P, bits 6-7 ECO bits 5-6
    hdr_source_len_byte = 5,   // bits 0-5 S, bits 6-7 ECO bits 7-8
    hdr_comments_len_high = 6, // L, 16 bits, high byte first
    hdr_comments_len_low = 7,
    hdr_white_elo_byte = 8,    // (Elo - 1600) / 5
    hdr_black_elo_byte = 9,
    hdr_flags_byte = 10,       // bit 0 set-up; bits 1-5 ECO bits 0-4 or side/castling
    hdr_eco_sub_byte = 11,     // sub-code (bit 7 = 64, bits 0-5), plus e.p. file with set-up
    hdr_byte12_byte = 12,      // main-line length in full moves
    hdr_check_byte = 13,       // check byte, never verified by readers
};

// Result codes in bits 0-1 of the result byte.
inline constexpr int cbf_result_black_won = 0;
inline constexpr int cbf_result_draw = 1;
inline constexpr int cbf_result_white_won = 2;
inline constexpr int cbf_result_none = 3;

// Bits of the flags byte.
inline constexpr std::uint8_t cbf_flag_setup = 1;
inline constexpr std::uint8_t cbf_flag_black_to_move = 2;
inline constexpr std::uint8_t cbf_flag_white_castle_long = 4;
inline constexpr std::uint8_t cbf_flag_white_castle_short = 8;
inline constexpr std::uint8_t cbf_flag_black_castle_long = 16;
inline constexpr std::uint8_t cbf_flag_black_castle_short = 32;

// One unscrambled header as the readers use it.
struct CbfHeaderInfo {
    std::int16_t year = 0;           // already sign-extended; 127 = unknown
    std::uint8_t result = 0;
    std::int32_t moves = 0;          // c + 1
    std::uint8_t player_len_byte = 0;
    std::uint8_t source_len_byte = 0;
    std::int32_t comments_len = 0;
    std::uint8_t white_elo = 0;
    std::uint8_t black_elo = 0;
    std::uint8_t flags = 0;
    std::uint8_t eco_sub = 0;
    std::uint8_t byte12 = 0;
    std::uint8_t check = 0;

    bool operator==(const CbfHeaderInfo&) const = default;
};

// The codec's working buffers: one copy shared by every reader and writer of
// the subsystem in turn; each operation sets what it uses before using it.
struct CbfCodecState {
    std::array<std::uint8_t, cbi_word_size> cbi_word{};           // one index word
    std::array<std::uint8_t, cbf_header_size> cbf_header_buf{};   // a header being read or written
    std::uint8_t cbf_running_mask = 0;                            // running scrambling mask
    std::vector<std::uint8_t> player_bytes;                       // player string of a record
    std::vector<std::uint8_t> source_bytes;                       // source string of a record
    std::vector<std::uint8_t> comments_bytes;                     // comments block of a record
    std::array<std::uint8_t, cbf_setup_size> setup_bytes{};       // set-up position of the current game
    std::int64_t cbf_pos = 0;                                     // offset of the part in hand
    int cbf_source_len = 0;                                       // S of the record being read
    LargeVector<std::int64_t> game_offset;                        // [1..G+1] of the open index; [0] unused
    CbfHeaderInfo cbf_header_info;                                // the last header read
};

// Stores a value in cbi_word as four bytes, most significant first.
void put_cbi_word(CbfCodecState& state, std::uint32_t value);
// Returns cbi_word read most significant byte first.
std::uint32_t get_cbi_word(const CbfCodecState& state);

// Writes the plain bytes of cbf_header_info into cbf_header_buf (the check
// byte is taken from the info as it is).
void header_info_to_buf(CbfCodecState& state);
// Reads the plain bytes of cbf_header_buf into cbf_header_info.
void header_buf_to_info(CbfCodecState& state);

// Check byte of a header from its plain year, White Elo and low moves bytes.
std::uint8_t cbf_check_byte(std::uint8_t year, std::uint8_t white_elo, std::uint8_t moves_low);

// Scrambles the plain header in cbf_header_buf in place (first the eco_sub
// step, then the running masks from byte 13 down to byte 0).
void scramble_header(CbfCodecState& state);
// Unscrambles a stored header in cbf_header_buf in place (masks first, then
// the eco_sub step with P and S of the now plain bytes 4 and 5).
void unscramble_header(CbfCodecState& state);

// Scrambles (or unscrambles: the step is its own inverse) player_bytes and
// source_bytes with one running mask, source from its last byte, then player.
void scramble_strings(CbfCodecState& state);

// Scrambles (or unscrambles) c stored move bytes in place; byte 0 stays plain.
void scramble_move_bytes(std::span<std::uint8_t> move_bytes);

// The scrambling mask of move byte i (1 <= i < count) of a record with count
// move bytes: ((count + 1) * 49 * 7^(count - 1 - i)) mod 256.
std::uint8_t move_byte_mask(std::size_t count, std::size_t i);
// Unscrambles only the first prefix.size() of the count stored move bytes
// (prefix.size() <= count) in place: a reader that stops early need not
// touch the rest.
void unscramble_move_prefix(std::span<std::uint8_t> prefix, std::size_t count);

// The ECO number (0 none, 1..500 A00..E99, up to 511 possible) that the
// readers form from three header bytes; 0 for a record with a set-up
// position, whose flags hold the side to move and castling rights instead.
int eco_number_from_header(std::uint8_t player_len_byte, std::uint8_t source_len_byte,
                           std::uint8_t flags);
// The bits that an ECO number adds to player_len_byte, source_len_byte and
// (without a set-up position) flags.
struct EcoHeaderBits {
    std::uint8_t player_len_bits = 0;
    std::uint8_t source_len_bits = 0;
    std::uint8_t flags_bits = 0;
};
EcoHeaderBits eco_header_bits(int eco_number);
// "A00".."E99" (and F00.. for numbers above 500) for an ECO number; "" for 0.
std::string eco_text(int eco_number);
// The ECO number of a text like "B12": letter A..E, then the number formed
// by the characters after it, plus 1; any other text gives 0.
int eco_number_from_text(std::string_view text);

// Sub-code 0..127 packed into the eco_sub byte, and back.
std::uint8_t pack_eco_subcode(int subcode);
int unpack_eco_subcode(std::uint8_t eco_sub);

// Elo code of a rating: (r - 1600) / 5 rounded half to even; a rating not
// above 1600 gives 0 and one above 2875 the highest code 255.
std::uint8_t elo_code(double rating);
// The rating an Elo code reads back as.
int elo_from_code(std::uint8_t code);

// Year byte of a year: year - 1900 as a two's complement byte for the years
// 1772..2026; an unknown year or any other year gives 127.
std::uint8_t year_code(std::optional<int> year);
// The year a year byte reads back as; nullopt for 127 (unknown).
std::optional<int> year_from_code(std::uint8_t code);

// Side to move, castling rights and e.p. file of a set-up position as the
// header keeps them (flags and the low bits of eco_sub).
struct CbfSetupState {
    bool white_to_move = true;
    bool white_castle_long = false;
    bool white_castle_short = false;
    bool black_castle_long = false;
    bool black_castle_short = false;
    int ep_file = 0;  // board file index 3..10 (a..h), 0 none

    bool operator==(const CbfSetupState&) const = default;
};
// The flags byte of a record with a set-up position.
std::uint8_t setup_flags_byte(const CbfSetupState& setup);
// What a writer adds to eco_sub for the e.p. file (1 = a .. 8 = h, 0 none).
std::uint8_t setup_ep_addend(const CbfSetupState& setup);
// Side, castling and e.p. file read from flags and eco_sub.
CbfSetupState setup_state_from_header(std::uint8_t flags, std::uint8_t eco_sub);

// Square number s = 8 * (rank - 1) + (file - 1) of ranks and files 1..8.
constexpr int setup_square(int rank, int file) { return 8 * (rank - 1) + (file - 1); }
// The piece nibble (low four bits of a piece code) of a square of a set-up block.
std::uint8_t setup_nibble(std::span<const std::uint8_t, cbf_setup_size> setup, int square);
// Stores the piece nibble of a square in a set-up block.
void set_setup_nibble(std::span<std::uint8_t, cbf_setup_size> setup, int square, std::uint8_t nibble);

}  // namespace korvane::gamefiles
