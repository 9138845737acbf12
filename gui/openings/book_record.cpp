/*
 * Reads and writes the little-endian fields of a book record through four shared byte helpers,
 * converts the eco field to and from its ECO number, sub-code and text, and binary-searches the
 * builder's in-memory table by position key.
 */
#include "openings/book_record.h"

namespace korvane::openings {

namespace {

std::int32_t get32(const CbkEntry& e, std::size_t at)
{
    // Bytes are joined low first and cast back through uint32, so FF FF FF FF reads as -1.
    const std::uint32_t u = static_cast<std::uint32_t>(e.bytes[at]) | (static_cast<std::uint32_t>(e.bytes[at + 1]) << 8) |
                            (static_cast<std::uint32_t>(e.bytes[at + 2]) << 16) |
                            (static_cast<std::uint32_t>(e.bytes[at + 3]) << 24);
    return static_cast<std::int32_t>(u);
}

void put32(CbkEntry& e, std::size_t at, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) e.bytes[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int16_t get16(const CbkEntry& e, std::size_t at)
{
    // Narrowing through uint16 keeps the sign: bytes 00 80 read as -32768, the no_eco value.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(e.bytes[at] | (e.bytes[at + 1] << 8)));
}

void put16(CbkEntry& e, std::size_t at, std::int16_t value)
{
    const auto u = static_cast<std::uint16_t>(value);
    e.bytes[at] = static_cast<std::uint8_t>(u & 0xFF);
    e.bytes[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

constexpr int eco_bias = 32768;
constexpr int eco_number_max = 500;
constexpr int eco_codes_per_letter = 100;

}  // namespace

std::int32_t first_game(const CbkEntry& e) { return get32(e, first_game_offset); }
std::int32_t parent(const CbkEntry& e) { return get32(e, parent_offset); }
std::int32_t parent2(const CbkEntry& e) { return get32(e, parent2_offset); }
std::int16_t record_ply(const CbkEntry& e) { return get16(e, ply_offset); }
std::int16_t eco_field(const CbkEntry& e) { return get16(e, eco_offset); }
std::int16_t games(const CbkEntry& e) { return get16(e, games_offset); }
void set_first_game(CbkEntry& e, std::int32_t value) { put32(e, first_game_offset, value); }
void set_parent(CbkEntry& e, std::int32_t value) { put32(e, parent_offset, value); }
void set_parent2(CbkEntry& e, std::int32_t value) { put32(e, parent2_offset, value); }
void set_record_ply(CbkEntry& e, std::int16_t value) { put16(e, ply_offset, value); }
void set_eco_field(CbkEntry& e, std::int16_t value) { put16(e, eco_offset, value); }
void set_games(CbkEntry& e, std::int16_t value) { put16(e, games_offset, value); }

std::span<std::uint8_t, next_moves_size> next_moves(CbkEntry& e)
{
    return std::span<std::uint8_t, next_moves_size>(e.bytes.data() + next_moves_offset, next_moves_size);
}

std::span<const std::uint8_t, next_moves_size> next_moves(const CbkEntry& e)
{
    return std::span<const std::uint8_t, next_moves_size>(e.bytes.data() + next_moves_offset, next_moves_size);
}

std::int16_t eco_field_value(int eco_number, int subcode)
{
    // Example: ECO number 123 with sub-code 7 gives 123 + 512 * 7 - 32768 = -29061; number 0 with
    // sub-code 0 gives no_eco.
    return static_cast<std::int16_t>(eco_number + eco_subcode_factor * subcode - eco_bias);
}

int eco_number_of(std::int16_t eco)
{
    if (eco == no_eco || eco == 0) return 0;
    // The int16 is widened before the bias is added: -29061 + 32768 = 3707, and 3707 % 512 = 123.
    return (eco + eco_bias) % eco_subcode_factor;
}

int eco_subcode_of(std::int16_t eco)
{
    if (eco == no_eco || eco == 0) return 0;
    // 3707 / 512 = 7, the sub-code of the example above.
    return (eco + eco_bias) / eco_subcode_factor;
}

std::string book_eco_text(std::int16_t eco)
{
    const int n = eco_number_of(eco);
    if (n < 1 || n > eco_number_max) return {};
    const int s = eco_subcode_of(eco);
    // Each letter covers 100 numbers: 123 gives 'A' + 122 / 100 = 'B' and digits 22, and sub-code
    // 7 adds /07, so the text is B22/07.
    std::string text(1, static_cast<char>('A' + (n - 1) / eco_codes_per_letter));
    const int digits = (n - 1) % eco_codes_per_letter;
    text += static_cast<char>('0' + digits / 10);
    text += static_cast<char>('0' + digits % 10);
    if (s > 0) {
        text += '/';
        text += static_cast<char>('0' + s / 10);
        text += static_cast<char>('0' + s % 10);
    }
    return text;
}

bool find_book_position(std::span<const CbkEntry> entries, std::span<const std::int32_t> order, std::int32_t count,
                        const CbkEntry& key, std::int32_t& index)
{
    // 1.
    index = 1;
    // An empty table misses with index 1, the only insertion point.
    if (count == 0) return false;
    // 2.
    std::int32_t lo = 1;
    std::int32_t hi = count;
    std::int32_t mid = 0;
    int c = 0;
    for (;;) {
        // 3.
        mid = lo + (hi - lo) / 2;
        // order[mid] names the entry at book position mid; c > 0 means that entry sorts after key,
        // so the search goes left.
        c = chess::compare_position_keys(entries[static_cast<std::size_t>(order[static_cast<std::size_t>(mid)])], key);
        // 4.
        if (c == 0) {
            index = mid;
            return true;
        }
        if (c > 0) {
            // 5. No test of lo against hi first: with hi = lo - 1 the next
            // round compares the entry at lo once more and ends here.
            if (lo >= hi) break;
            hi = mid - 1;
        } else {
            // 6.
            lo = mid + 1;
            if (lo > hi) break;
        }
    }
    // 7.
    index = c < 0 ? mid + 1 : mid;
    // The index just set is after mid when its entry sorts before key, else mid itself. Example:
    // keys 10, 20, 30 and key 25: mid 2 (20) sets lo 3, mid 3 (30) stops with lo >= hi, so index
    // is 3.
    return false;
}

}  // namespace korvane::openings
