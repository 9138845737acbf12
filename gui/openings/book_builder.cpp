#include "openings/book_builder.h"

#include "chess/board.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "database/quick_sort.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvane::openings {

namespace {

constexpr std::uint8_t variation_start = 255;
constexpr std::uint8_t variation_end = 128;
constexpr std::uint8_t no_move = 255;
constexpr std::size_t key_size = CbkEntry::pawn_map_size + CbkEntry::piece_squares_size;

const std::uint8_t* key_of(const CbkEntry& e) { return e.bytes.data() + CbkEntry::pawn_map_offset; }

// Hash of the 30 key bytes, read as words.
std::uint64_t key_hash(const std::uint8_t* key)
{
    std::uint64_t words[4] = {0, 0, 0, 0};
    std::memcpy(words, key, key_size);
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (const std::uint64_t w : words) {
        h ^= w + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ULL;
    }
    return h ^ (h >> 31);
}

// Whether two keys are equal, compared in words (a call of memcmp costs
// more than the compare).
bool same_key(const std::uint8_t* a, const std::uint8_t* b)
{
    static_assert(key_size == 30);
    std::uint64_t x[4] = {0, 0, 0, 0};
    std::uint64_t y[4] = {0, 0, 0, 0};
    std::memcpy(x, a, key_size);
    std::memcpy(y, b, key_size);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

}  // namespace

std::array<std::uint8_t, next_moves_size> most_played_moves(const std::array<std::uint8_t, build_move_slots>& moves,
                                                            const std::array<std::int32_t, build_move_slots>& counts)
{
    // Most entries need no sort: when the moves played have counts above 0
    // that differ from each other and every other slot is empty, the sort
    // below leaves them at the top by count, whatever it does with equal
    // keys, and the empty slots after them write the empty code.
    {
        std::array<std::pair<std::int32_t, std::uint8_t>, build_move_slots> played{};
        std::size_t n = 0;
        bool plain = true;
        for (std::size_t i = 0; i < moves.size() && plain; ++i) {
            if (moves[i] == empty_move_slot) continue;  // key 0, code empty
            if (counts[i] <= 0) plain = false;
            played[n++] = {counts[i], moves[i]};
        }
        // By count, largest first (a handful of moves: insertion).
        for (std::size_t i = 1; i < n && plain; ++i) {
            for (std::size_t j = i; j > 0 && played[j - 1].first < played[j].first; --j)
                std::swap(played[j - 1], played[j]);
        }
        for (std::size_t i = 1; i < n && plain; ++i) {
            if (played[i - 1].first == played[i].first) plain = false;  // a tie: the sort's order decides
        }
        if (plain) {
            std::array<std::uint8_t, next_moves_size> top{};
            top.fill(empty_move_slot);
            for (std::size_t t = 0; t < top.size() && t < n; ++t) top[t] = played[t].second;
            return top;
        }
    }
    // Slots 1..20 sorted by count; index 0 is not used.
    std::array<std::int32_t, build_move_slots + 1> key{};
    std::array<std::int32_t, build_move_slots + 1> value{};
    for (int s = 1; s <= build_move_slots; ++s) {
        const auto i = static_cast<std::size_t>(s - 1);
        key[static_cast<std::size_t>(s)] = moves[i] != empty_move_slot ? counts[i] : 0;
        value[static_cast<std::size_t>(s)] = s;
    }
    database::quick_sort(key, value, 1, build_move_slots);
    std::array<std::uint8_t, next_moves_size> top{};
    for (std::size_t t = 1; t <= next_moves_size; ++t) {
        const int slot = value[build_move_slots + 1 - t];
        top[t - 1] = moves[static_cast<std::size_t>(slot - 1)];
    }
    return top;
}

BookBuilder::BookBuilder(int book_depth, std::int64_t capacity)
    : book_depth_(book_depth), capacity_(std::min(capacity, book_capacity_max)), g_(std::make_unique<chess::GameState>())
{
    entries_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(capacity_, 1 << 20)) + 1);
    entries_.resize(1);
    // Room for the capacity at most half full, so the table seldom grows.
    std::size_t slots = 1024;
    while (static_cast<std::int64_t>(slots) < 2 * std::min<std::int64_t>(capacity_, 1 << 20)) slots *= 2;
    table_.assign(slots, 0);
}

std::int32_t BookBuilder::find_entry(std::size_t& slot) const
{
    const std::uint8_t* key = key_of(g_->current_cbk_entry);
    const std::size_t mask = table_.size() - 1;
    slot = static_cast<std::size_t>(key_hash(key)) & mask;
    for (;;) {
        const std::int32_t e = table_[slot];
        if (e == 0) return 0;
        if (same_key(key_of(entries_[static_cast<std::size_t>(e)].record), key)) return e;
        slot = (slot + 1) & mask;
    }
}

void BookBuilder::grow_table()
{
    gamefiles::LargeVector<std::int32_t> bigger(table_.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (const std::int32_t e : table_) {
        if (e == 0) continue;
        std::size_t slot = static_cast<std::size_t>(key_hash(key_of(entries_[static_cast<std::size_t>(e)].record))) & mask;
        while (bigger[slot] != 0) slot = (slot + 1) & mask;
        bigger[slot] = e;
    }
    table_.swap(bigger);
}

BookBuilder::~BookBuilder() = default;

void BookBuilder::add_book_position(std::uint8_t code, std::int32_t game_number, int ply)
{
    // 1.
    if (ply < 0) last_book_position_ = 0;
    // 2.
    chess::make_position_key(*g_);
    std::size_t slot = 0;
    if (const std::int32_t r = find_entry(slot); r != 0) {
        // 3. A visit of a known position.
        BuildEntry& entry = entries_[static_cast<std::size_t>(r)];
        // After a dropped position the predecessor is not in the book: the
        // links the entry has are kept.
        if (last_book_position_ != dropped_predecessor && last_book_position_ != parent(entry.record))
            set_parent2(entry.record, last_book_position_);
        last_book_position_ = r;
        if (games(entry.record) < games_max) set_games(entry.record, static_cast<std::int16_t>(games(entry.record) + 1));
        for (std::size_t s = 0; s < entry.moves.size(); ++s) {
            if (entry.moves[s] == empty_move_slot) {
                entry.moves[s] = code;
                entry.counts[s] = 1;
                break;
            }
            if (entry.moves[s] == code) {
                ++entry.counts[s];
                break;
            }
        }
        return;
    }
    // 4. A new position, while the table has room; past its capacity the
    // position is not kept and the next one has no known predecessor.
    if (count() >= capacity_) {
        last_book_position_ = dropped_predecessor;
        return;
    }
    BuildEntry entry;
    entry.record = g_->current_cbk_entry;
    set_first_game(entry.record, game_number);
    set_parent(entry.record, last_book_position_);
    set_parent2(entry.record, 0);
    set_record_ply(entry.record, static_cast<std::int16_t>(ply));
    set_eco_field(entry.record, eco_);
    set_games(entry.record, 1);
    std::fill(next_moves(entry.record).begin(), next_moves(entry.record).end(), empty_move_slot);
    entry.moves.fill(empty_move_slot);
    entry.moves[0] = code;
    entry.counts[0] = 1;
    entries_.push_back(entry);
    last_book_position_ = count();
    table_[slot] = last_book_position_;
    if (static_cast<std::size_t>(count()) * 2 > table_.size()) grow_table();
}

bool BookBuilder::add_game(std::int32_t game_number, int eco_number, std::span<const std::uint8_t> move_bytes)
{
    chess::GameState& g = *g_;
    eco_ = eco_field_value(eco_number >= 1 && eco_number <= 500 ? eco_number : 0, 0);
    g.board_level = 0;
    g.board[0].white_ep_marker = 0;
    g.board[0].black_ep_marker = 0;
    // 1.
    chess::setup_start_position(g);
    g.board[0].level_ply = 0;
    (void)chess::save_position(g, chess::first_ply);
    g.variation_depth = 0;
    const auto count_bytes = static_cast<int>(move_bytes.size());
    auto byte = [&](int i) {
        return i >= 0 && i < count_bytes ? move_bytes[static_cast<std::size_t>(i)] : std::uint8_t{0};
    };
    // 2.
    for (int k = 0; k < count_bytes; ++k) {
        std::uint8_t b = byte(k);
        g.current_ply = std::min(k, chess::last_ply);
        if (b == 0) break;
        if (b == variation_start) {
            ++g.variation_depth;
            if (byte(k - 1) != variation_end && chess::enter_variation_level(g)) return false;
            chess::recall_stashed_position(g);
        } else if (b == variation_end) {
            --g.variation_depth;
            if (byte(k + 1) != variation_start) chess::leave_variation_level(g);
        } else {
            if (byte(k + 1) == variation_start && chess::stash_position(g)) return false;
            if (b > 127) b = static_cast<std::uint8_t>(b - 128);
            chess::Position& pos = g.level();
            const std::string_view move = chess::move_list_entry(pos, b, pos.white_to_move, g.move_list);
            if (move.empty() || move == "*****") return false;
            if (g.variation_depth == 0) add_book_position(b, game_number, g.board[0].level_ply - 1);
            if (chess::make_move(g, move)) return false;
            if (k == count_bytes - 1 && g.variation_depth == 0)
                add_book_position(no_move, game_number, g.board[0].level_ply);
            pos.white_to_move = !pos.white_to_move;
            ++pos.level_ply;
        }
        if (g.board[0].level_ply == book_depth_) break;
    }
    return true;
}

std::vector<std::uint8_t> BookBuilder::book_bytes() const
{
    const std::int32_t n = count();
    // Entries in book order (keys are unique, so the order is total). Each
    // key is turned once into bytes whose plain byte order is book order:
    // fewer missing pawns first, then the pawn map with larger bytes first,
    // then the piece squares with smaller bytes first.
    // The keys are sorted together with their entry numbers, so the sort
    // reads and moves them in place instead of looking each one up.
    constexpr std::size_t sort_key_size = 1 + key_size;
    struct SortKey {
        std::array<std::uint8_t, sort_key_size> bytes;
        std::int32_t entry;
    };
    gamefiles::LargeVector<SortKey> sort_keys(static_cast<std::size_t>(n));
    for (std::int32_t e = 1; e <= n; ++e) {
        const CbkEntry& record = entries_[static_cast<std::size_t>(e)].record;
        SortKey& k = sort_keys[static_cast<std::size_t>(e - 1)];
        k.entry = e;
        k.bytes[0] = static_cast<std::uint8_t>(255 - chess::key_pawn_count(record));
        const auto pawns = record.pawn_map();
        for (std::size_t i = 0; i < pawns.size(); ++i) k.bytes[1 + i] = static_cast<std::uint8_t>(255 - pawns[i]);
        const auto pieces = record.piece_squares();
        std::copy(pieces.begin(), pieces.end(), k.bytes.begin() + 1 + static_cast<std::ptrdiff_t>(pawns.size()));
    }
    std::sort(sort_keys.begin(), sort_keys.end(), [](const SortKey& a, const SortKey& b) {
        return std::memcmp(a.bytes.data(), b.bytes.data(), sort_key_size) < 0;
    });
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = sort_keys[i].entry;
    gamefiles::LargeVector<SortKey>().swap(sort_keys);
    // 1. Renumbering: entry -> record number; entry 0 stays 0.
    std::vector<std::int32_t> renumber(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t r = 1; r <= n; ++r) renumber[static_cast<std::size_t>(order[static_cast<std::size_t>(r - 1)])] = r;
    // 3.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * book_record_size);
    for (std::int32_t r = 1; r <= n; ++r) {
        const BuildEntry& e = entries_[static_cast<std::size_t>(order[static_cast<std::size_t>(r - 1)])];
        CbkEntry record = e.record;
        set_parent(record, renumber[static_cast<std::size_t>(parent(record))]);
        set_parent2(record, renumber[static_cast<std::size_t>(parent2(record))]);
        const auto top = most_played_moves(e.moves, e.counts);
        std::copy(top.begin(), top.end(), next_moves(record).begin());
        std::copy(record.bytes.begin(), record.bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r - 1) * book_record_size));
    }
    return bytes;
}

}  // namespace korvane::openings
