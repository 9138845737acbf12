// Book building (in memory, written at once), extending a book file in
// place of a copy, and the learn book. Every book is written to a file
// beside the target and renamed over it, so a stopped build leaves the old
// book or the new one, never half of one.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/board/board.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"
#include "engine/book/book.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/tools/game_log.h"
#include "engine/tools/game_record.h"
#include "engine/tools/pgn_reader.h"

namespace vlek {

namespace {

// Token size handed to the PGN reader through book_loop_options, shared by building and adding.
constexpr int book_token_size = 20;

// Both book_create_from_pgn and book_add_games pass these options to pgn_run_games, so the two
// builders read games the same way, with "book" as the message.
pgn_loop_options book_loop_options() {
    pgn_loop_options options;
    options.token_size = book_token_size;
    options.message = "book";
    return options;
}

// A slot is free when both key halves are zero; side, move and count are not looked at. This is
// why mem_book_add refuses a zero key: such a position would sit in a slot that reads as empty.
bool empty_entry(const book_entry& e) {
    return e.key_lo == 0 && e.key_hi == 0;
}

// Compares key and side but not the move, so it matches every move entry of one position; callers
// that need one move also test e.move.
bool same_position(const book_entry& e, std::uint32_t key_lo, std::uint32_t key_hi, int side) {
    return e.key_lo == key_lo && e.key_hi == key_hi && e.side == side;
}

// Counts a used move into its entry: count, move and annotation flags.
void apply_move(book_entry& e, move_word move, int weight, int annotation) {
    // Weight is added even when it is 0: book_learn_move calls this with weight 0 only to set the
    // move and the flags. Only the low 15 bits of the move are kept, as in the file format.
    e.count += static_cast<std::uint32_t>(weight);
    e.move = static_cast<std::uint16_t>(move & move_low15_mask);
    // A nonzero annotation replaces the stored flag, and a clash with a different earlier flag is
    // printed. annotation_equal is stored as 0, so it clears the flag rather than being kept.
    if (annotation != 0) {
        if (e.flags != 0 && e.flags != annotation)
            print(kLevelNormal, "flags = %d, bkflags = %d\n", annotation, e.flags);
        e.flags = static_cast<std::int8_t>(annotation == annotation_equal ? 0 : annotation);
    }
}

// The statistics pass of a build: home entries in use and chain lengths.
void print_book_statistics(mem_book& table) {
    // next_free is the first unused overflow index, and entries.size() is how many entries are
    // allocated.
    print(kLevelNormal, "firstfree %u nalloc %u\n", table.next_free,
          static_cast<unsigned>(table.entries.size()));
    // Index n counts home slots whose chain holds n entries of the home entry's own position;
    // index 0 counts empty home slots.
    int histogram[100] = {};
    int used = 0;
    for (std::uint32_t h = 0; h < table.buckets; ++h) {
        const book_entry& home = table.entries[h];
        if (empty_entry(home)) {
            ++histogram[0];
            continue;
        }
        ++used;
        int count = 0;
        std::uint32_t at = h;
        // The step bound of next_free ends a looping chain, and count < 99 keeps the histogram
        // index inside 0..99.
        for (std::uint32_t steps = 0; steps <= table.next_free && count < 99; ++steps) {
            // Only entries of the same key and side as the home entry count, so other positions
            // that share the bucket do not add to its length.
            if (same_position(table.entries[at], home.key_lo, home.key_hi, home.side)) ++count;
            const std::uint32_t next = table.entries[at].next;
            // A link of 0 ends the chain, and a link at or past next_free points outside the used
            // area, so the walk stops there too.
            if (next == 0 || next >= table.next_free) break;
            at = next;
        }
        ++histogram[count];
    }
    print(kLevelNormal, "nused %d\n", used);
    for (int i = 0; i < 100; ++i)
        if (histogram[i] != 0) print(kLevelNormal, "%d: %d\n", i, histogram[i]);
}

// Reads a whole file; false when it cannot be read.
bool read_whole_file(const std::string& name, std::vector<unsigned char>& bytes) {
    // Reads in 64 KiB chunks. A read error makes it return false even though part of the file may
    // already be in `bytes`.
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    bytes.clear();
    unsigned char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// Copies a book beside itself for an update; the copy's name, or "" on failure.
std::string copy_for_update(const std::string& name) {
    std::vector<unsigned char> bytes;
    if (!read_whole_file(name, bytes)) return "";
    const std::string temporary = name + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return "";
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked because buffered data may only fail to reach the disk when the file is
    // closed.
    if (std::fclose(file) != 0 || !ok) {
        std::remove(temporary.c_str());
        return "";
    }
    return temporary;
}

// Writes the header of an updated copy, closes it and renames it over the book.
bool finish_update(book_file& copy, const std::string& temporary, const std::string& name) {
    // The header is rewritten because book_entry_find_or_add may have advanced copy.next_free.
    // Header write, flush and fsync are chained through ok, so any failure skips the rename and
    // removes the copy, leaving the old book in place. The copy is closed on both paths.
    unsigned char header[book_header_size];
    book_header_pack(copy.buckets, copy.next_free, header);
    bool ok = copy.file != nullptr && std::fseek(copy.file, 0, SEEK_SET) == 0 &&
              std::fwrite(header, 1, sizeof header, copy.file) == sizeof header;
    ok = copy.file != nullptr && std::fflush(copy.file) == 0 && ok;
    ok = copy.file != nullptr && ::fsync(::fileno(copy.file)) == 0 && ok;
    book_file_close(copy);
    if (!ok || std::rename(temporary.c_str(), name.c_str()) != 0) {
        print(kLevelToolError, "Error dumping book header: %s\n", std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Replays games into the in-memory book.
class build_visitor : public pgn_game_visitor {
  public:
    // start_game refuses a game only when the ply limit is not positive; book_create_from_pgn
    // raises such a limit to pgn_max_plies first.
    build_visitor(mem_book& table, int ply_limit, int mode, int annotated_only)
        : table_(table), ply_limit_(ply_limit), mode_(mode), annotated_only_(annotated_only) {}

    bool start_game(const pgn_tags& tags) override {
        result_ = tags.result;
        used_ = 0;
        return ply_limit_ > 0;
    }

    // The key is read before do_move, so each entry belongs to the position in which the move is
    // played. Moves with zero weight are still played so later keys stay right. used_ counts moves
    // that had a weight, including ones that could not be stored; once it reaches ply_limit_ the
    // visitor returns false. rejected counts both unweighted moves and failed adds.
    bool move(int side, move_word move, int annotation) override {
        const int weight = book_move_weight(mode_, annotation, result_, side, annotated_only_);
        if (weight > 0) {
            book_entry* e = mem_book_add(table_, key_lo(), key_hi(), side, move);
            if (e == nullptr) {
                ++rejected;
            } else {
                apply_move(*e, move, weight, annotation);
                ++found;
            }
            ++used_;
        } else {
            ++rejected;
        }
        do_move(side, move);
        return used_ < ply_limit_;
    }

    long found = 0;
    long rejected = 0;

  private:
    mem_book& table_;
    int ply_limit_;
    int mode_;
    int annotated_only_;
    int result_ = pgn_unknown;
    int used_ = 0;
};

// Replays games into a book file opened for update.
class add_visitor : public pgn_game_visitor {
  public:
    // Unlike build_visitor, entries live in the file: each one is read into a local copy, counted,
    // and written back at its offset, and every game is accepted.
    add_visitor(book_file& book, int ply_limit, int mode, int annotated_only)
        : book_(book), ply_limit_(ply_limit), mode_(mode), annotated_only_(annotated_only) {}

    bool start_game(const pgn_tags& tags) override {
        result_ = tags.result;
        used_ = 0;
        return true;
    }

    bool move(int side, move_word move, int annotation) override {
        const int weight = book_move_weight(mode_, annotation, result_, side, annotated_only_);
        if (weight > 0) {
            book_entry e;
            // An offset of 0 means failure, since entries always lie after the 128-byte header.
            const long offset = book_entry_find_or_add(&e, book_, key_lo(), key_hi(), side, move);
            if (offset == 0) {
                ++rejected;
            } else {
                apply_move(e, move, weight, annotation);
                if (book_entry_write(book_.file, e, offset) != 0)
                    print(kLevelToolError, "error writing entry at offset %lu\n",
                          static_cast<unsigned long>(offset));
                ++found;
            }
            ++used_;
        } else {
            ++rejected;
        }
        do_move(side, move);
        return used_ < ply_limit_;
    }

    long found = 0;
    long rejected = 0;

  private:
    book_file& book_;
    int ply_limit_;
    int mode_;
    int annotated_only_;
    int result_ = pgn_unknown;
    int used_ = 0;
};

void print_build_totals(const pgn_totals& totals, long found, long rejected) {
    print(kLevelNormal, "\n%ld lines: ngames = %ld nmoves = %ld found %ld rej %ld\n", totals.lines,
          totals.games, totals.moves, found, rejected);
    print(kLevelNormal, "nres %ld\n", totals.with_result);
}

}  // namespace

// Mode 0 takes every move. Any mode takes annotated moves, games of unknown result and the
// winner's moves. Draws are taken in modes 1 and 2 for both sides, and in modes 4 and 5 only for
// side 1. annotated_only then drops unannotated moves. Winners weigh 2 in modes 2 and 5. For
// example, mode 5, black won, side 1 gives 2; mode 4, a draw, side 0, unannotated gives 0.
int book_move_weight(int mode, int annotation, int result, int side, int annotated_only) {
    const bool winner = (result == pgn_white_won && side == 0) ||
                        (result == pgn_black_won && side == 1);
    const bool used = mode == 0 || annotation != 0 || result == pgn_unknown ||
                      (result == pgn_draw && (mode == 1 || mode == 2)) ||
                      (result == pgn_draw && (mode == 4 || mode == 5) && side == 1) || winner;
    if (!used || (annotated_only != 0 && annotation == 0)) return 0;
    return (mode == 2 || mode == 5) && winner ? 2 : 1;
}

// The home slot is key_lo % buckets, which must be nonzero; book_create_from_pgn ensures at least
// 1. An existing entry of the same position and move is returned as it is, without being reset.
// Otherwise a new overflow entry at next_free is linked from the chain's tail. Growth resizes the
// vector, which invalidates pointers returned by earlier calls, so callers use the result at once.
book_entry* mem_book_add(mem_book& table, std::uint32_t key_lo, std::uint32_t key_hi, int side,
                         move_word move) {
    if (key_lo == 0 && key_hi == 0) return nullptr;  // would read as an empty entry
    const std::uint16_t low = static_cast<std::uint16_t>(move & move_low15_mask);
    // Resets every field, so count and flags start at 0 and next = 0 makes the new entry the
    // chain's tail.
    const auto take = [&](book_entry& e) -> book_entry* {
        e = book_entry{};
        e.key_lo = key_lo;
        e.key_hi = key_hi;
        e.side = static_cast<std::uint8_t>(side);
        e.move = low;
        return &e;
    };
    std::uint32_t at = key_lo % table.buckets;
    if (empty_entry(table.entries[at])) return take(table.entries[at]);
    for (std::uint32_t steps = 0; steps <= table.next_free; ++steps) {
        const book_entry& e = table.entries[at];
        if (same_position(e, key_lo, key_hi, side) && e.move == low) return &table.entries[at];
        if (e.next == 0 || e.next >= table.next_free) break;
        at = e.next;
    }
    // After one failed growth no new overflow entry is ever tried again. Empty home slots and
    // existing entries are still served.
    if (table.growth_failed) return nullptr;
    if (table.next_free >= table.entries.size()) {
        try {
            // The table grows by half plus one; for example, 2000 entries become 3001.
            table.entries.resize(table.entries.size() + table.entries.size() / 2 + 1);
        } catch (const std::bad_alloc&) {
            print(kLevelToolError,
                  "Not enough memory for book creation, trying my best with available memory\n");
            table.growth_failed = true;
            return nullptr;
        }
    }
    const std::uint32_t index = table.next_free++;
    table.entries[at].next = index;
    return take(table.entries[index]);
}

// The chain starts at the home slot even when the home holds another position that shares the
// bucket, so the home entry is tested first and then the rest of the chain.
book_entry* mem_book_find(mem_book& table, std::uint32_t key_lo, std::uint32_t key_hi, int side) {
    book_entry& home = table.entries[key_lo % table.buckets];
    if (empty_entry(home)) return nullptr;
    if (same_position(home, key_lo, key_hi, side)) return &home;
    return mem_book_next_match(table, &home, key_lo, key_hi, side);
}

// Starts after `entry`, which lets callers step through all moves of one position. The step bound
// ends looping chains, and links of 0 or at or past next_free end the chain.
book_entry* mem_book_next_match(mem_book& table, const book_entry* entry, std::uint32_t key_lo,
                                std::uint32_t key_hi, int side) {
    std::uint32_t next = entry->next;
    for (std::uint32_t steps = 0; steps <= table.next_free; ++steps) {
        if (next == 0 || next >= table.next_free) return nullptr;
        book_entry& e = table.entries[next];
        if (same_position(e, key_lo, key_hi, side)) return &e;
        next = e.next;
    }
    return nullptr;
}

// The first pass clears unflagged entries counted fewer than `minimum` times and drops every link.
// Flagged entries survive whatever their count. The second pass puts each surviving overflow entry
// into its empty home slot, or else into the lowest free overflow slot, appended to its home
// chain. Because entry i is cleared before the search, free_slot never passes i, which compacts
// the overflow area. The result is one past the last overflow slot used, and at least buckets.
long mem_book_prune(mem_book& table, std::uint32_t minimum) {
    const std::uint32_t n = table.next_free;
    const std::uint32_t buckets = table.buckets;
    unsigned long deleted = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        book_entry& e = table.entries[i];
        if (!empty_entry(e) && e.flags == 0 && e.count < minimum) {
            e = book_entry{};
            ++deleted;
        }
        e.next = 0;
    }
    print(kLevelNormal, "Deleting %lu book moves and relinking entries\n", deleted);
    std::uint32_t free_slot = buckets;
    std::uint32_t end = buckets;
    for (std::uint32_t i = buckets; i < n; ++i) {
        if ((i - buckets) % 10000 == 9999) print(kLevelNormal, ".");
        if (empty_entry(table.entries[i])) continue;
        const book_entry moving = table.entries[i];
        table.entries[i] = book_entry{};
        const std::uint32_t home = moving.key_lo % buckets;
        if (empty_entry(table.entries[home])) {
            table.entries[home] = moving;
            continue;
        }
        while (!empty_entry(table.entries[free_slot])) ++free_slot;
        table.entries[free_slot] = moving;
        // Append to the end of the home chain; chains only grow upwards.
        std::uint32_t at = home;
        for (std::uint32_t steps = 0; table.entries[at].next != 0; ++steps) {
            const std::uint32_t next = table.entries[at].next;
            // Flags a chain that is too long, points past the table, points back down from an
            // overflow slot, or reaches an empty slot; the caller then leaves the book file as it
            // was.
            if (steps > n || next >= n || (at >= buckets && next <= at) ||
                empty_entry(table.entries[next])) {
                print(kLevelToolError, "of %lu bkp %lu bkpf %lu bkpu %lu hk %lu hb %lu\n",
                      static_cast<unsigned long>(i), static_cast<unsigned long>(at),
                      static_cast<unsigned long>(free_slot), static_cast<unsigned long>(next),
                      static_cast<unsigned long>(moving.key_lo),
                      static_cast<unsigned long>(home));
                return -1;
            }
            at = next;
        }
        table.entries[at].next = free_slot;
        end = std::max(end, free_slot + 1);
    }
    return end;
}

void book_create_from_pgn(const char* pgn, const char* book_name, int ply_limit,
                          std::uint32_t buckets, std::uint32_t minimum, int mode,
                          int annotated_only) {
    // The table starts with two entries per bucket, and next_free = buckets makes overflow begin
    // right after the home slots. The size is computed in size_t, so a huge count throws
    // length_error instead of wrapping.
    if (buckets < 1) {
        print(kLevelToolError, "book_create: the bucket count must be at least 1\n");
        return;
    }
    mem_book table;
    table.buckets = buckets;
    table.next_free = buckets;
    try {
        table.entries.assign(static_cast<std::size_t>(buckets) * 2, book_entry{});
    } catch (const std::bad_alloc&) {
        print(kLevelToolError, "Not enough memory for book creation\n");
        return;
    } catch (const std::length_error&) {
        print(kLevelToolError, "Not enough memory for book creation\n");
        return;
    }
    if (ply_limit <= 0 || ply_limit > pgn_max_plies) ply_limit = pgn_max_plies;
    build_visitor visitor(table, ply_limit, mode, annotated_only);
    pgn_totals totals;
    // When the games cannot be read, nothing is written and the old book stays.
    if (!pgn_run_games(pgn, visitor, book_loop_options(), totals)) return;
    print_build_totals(totals, visitor.found, visitor.rejected);
    print_book_statistics(table);
    // Every stored move has count ≥ 1, so a minimum of 0 or 1 would delete nothing, and pruning is
    // skipped. After pruning, only the first `end` entries are written.
    if (minimum >= 2) {
        const long end = mem_book_prune(table, minimum);
        if (end < 0) {
            print(kLevelToolError, "The book is inconsistent: \"%s\" is left as it was\n",
                  book_name);
            return;
        }
        table.next_free = static_cast<std::uint32_t>(end);
        print_book_statistics(table);
    }
    print(kLevelNormal, "Ready to dump the book\n");
    // The main book is closed when it names the target file, and afterwards the target is always
    // opened as the main book.
    const bool replacing_main = main_book.name == book_name;
    if (replacing_main) book_file_close(main_book);
    print(kLevelNormal, "Start dumping the book\n");
    std::vector<unsigned char> bytes(book_header_size +
                                     static_cast<std::size_t>(table.next_free) * book_entry_size);
    book_header_pack(table.buckets, table.next_free, bytes.data());
    for (std::uint32_t i = 0; i < table.next_free; ++i)
        book_entry_pack(table.entries[i],
                        bytes.data() + book_header_size + static_cast<std::size_t>(i) * book_entry_size);
    // The packed bytes now hold the whole book, so the table's memory is released before the
    // write.
    table.entries.clear();
    table.entries.shrink_to_fit();
    if (!write_file_replacing(book_name, bytes))
        print(kLevelToolError, "Error dumping book positions: %s\n", std::strerror(errno));
    // Replaying games moved the engine's board, so it is reset to a new game with side 0 to move.
    new_game(0);
    side_to_move = 0;
    book_file_open(book_name, main_book);
}

// The update works on a ".new" copy, with the main book closed meanwhile. If the copy cannot be
// made or the games cannot be read, the copy is removed and the original book reopened unchanged.
void book_add_games(const char* pgn, const char* book_name, int ply_limit, int mode,
                    int annotated_only) {
    book_file_close(main_book);
    const std::string temporary = copy_for_update(book_name);
    book_file copy;
    if (temporary.empty() || !book_file_open(temporary.c_str(), copy, true)) {
        if (!temporary.empty()) std::remove(temporary.c_str());
        print(kLevelError, "Can't find opening book \"%s\"\n", book_name);
        book_file_open(book_name, main_book);
        return;
    }
    add_visitor visitor(copy, ply_limit, mode, annotated_only);
    pgn_totals totals;
    const bool read = pgn_run_games(pgn, visitor, book_loop_options(), totals);
    if (read) {
        print_build_totals(totals, visitor.found, visitor.rejected);
        finish_update(copy, temporary, book_name);
    } else {
        book_file_close(copy);
        std::remove(temporary.c_str());
    }
    book_file_open(book_name, main_book);
    new_game(0);
    side_to_move = 0;
}

// Each call copies the whole book, changes one entry and renames the copy over the book. The count
// always grows by one; nonzero flags go through apply_move with weight 0, so only the move and the
// flags change. `book` is reopened from `name` on every path.
void book_learn_move(book_file& book, const char* name, move_word move, std::uint32_t key_lo,
                     std::uint32_t key_hi, int side, int flags) {
    book_file_close(book);
    const std::string temporary = copy_for_update(name);
    book_file copy;
    if (temporary.empty() || !book_file_open(temporary.c_str(), copy, true)) {
        if (!temporary.empty()) std::remove(temporary.c_str());
        book_file_open(name, book);
        return;
    }
    book_entry e;
    const long offset = book_entry_find_or_add(&e, copy, key_lo, key_hi, side, move);
    if (offset != 0) {
        e.count += 1;
        if (flags != 0) apply_move(e, move, 0, flags);
        if (book_entry_write(copy.file, e, offset) != 0)
            print(kLevelToolError, "error writing entry at offset %lu\n",
                  static_cast<unsigned long>(offset));
        finish_update(copy, temporary, name);
    } else {
        book_file_close(copy);
        std::remove(temporary.c_str());
    }
    book_file_open(name, book);
}

// Creates an empty learn book (B = 20000); false when it cannot be written.
static bool create_learn_book(const std::string& name) {
    // All bytes are zero, so all 20000 home entries read as empty, and next_free = buckets means
    // no overflow yet: the file is 128 + 20000 × 20 = 400128 bytes.
    std::vector<unsigned char> bytes(book_header_size +
                                         static_cast<std::size_t>(learn_book_buckets) * book_entry_size,
                                     0);
    book_header_pack(learn_book_buckets, learn_book_buckets, bytes.data());
    if (!write_file_replacing(name, bytes)) {
        print(kLevelToolError, "Error dumping book header: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

// A book that is open is used as it is. A file that exists but fails to open is renamed to
// "<name>.bad" when possible; if the rename fails, create_learn_book still replaces it through
// write_file_replacing.
bool learn_book_ready() {
    if (learn_book.file != nullptr) return true;
    const std::string& name = book_settings.learn_name;
    if (learn_book_open()) return true;
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        const std::string bad = name + ".bad";
        if (std::rename(name.c_str(), bad.c_str()) == 0)
            print(kLevelError, "The learn book \"%s\" is damaged: kept as \"%s\"\n", name.c_str(),
                  bad.c_str());
    }
    if (!create_learn_book(name)) return false;
    return learn_book_open();
}

// Every learned move is marked with annotation_blunder and counted once more.
void learn_book_update(move_word move, std::uint32_t key_lo, std::uint32_t key_hi, int side) {
    if (!learn_book_ready()) return;
    book_learn_move(learn_book, book_settings.learn_name.c_str(), move, key_lo, key_hi, side,
                    annotation_blunder);
}

// Arguments are the PGN file, bucket count, ply limit, minimum count, mode and annotated-only
// switch; missing numbers stay 0. A ply limit of 0 becomes pgn_max_plies later, and a negative
// minimum is raised to 0. The build always replaces the main book's file.
int cmd_book_create(const char* arg) {
    char file[256] = "";
    long numbers[5] = {0, 0, 0, 0, 0};
    std::sscanf(arg, "%255s%ld%ld%ld%ld%ld", file, &numbers[0], &numbers[1], &numbers[2],
                &numbers[3], &numbers[4]);
    if (numbers[0] < 1 || numbers[0] > 0x7fffffffL) {
        print(kLevelToolError, "book_create: the bucket count must be at least 1\n");
        return 0;
    }
    book_create_from_pgn(file, book_settings.main_name.c_str(), static_cast<int>(numbers[1]),
                         static_cast<std::uint32_t>(numbers[0]),
                         static_cast<std::uint32_t>(std::max(0L, numbers[2])),
                         static_cast<int>(numbers[3]), static_cast<int>(numbers[4]));
    return 0;
}

int cmd_book_add(const char* arg) {
    char file[256] = "";
    int ply_limit = 0;
    int mode = 0;
    int annotated_only = 0;
    std::sscanf(arg, "%255s%d%d%d", file, &ply_limit, &mode, &annotated_only);
    // A missing or small ply limit (below 10) becomes 100.
    if (ply_limit < 10) ply_limit = 100;
    book_add_games(file, book_settings.main_name.c_str(), ply_limit, mode, annotated_only);
    return 0;
}

int cmd_book_learn(const char* arg) {
    driver.book_learn = read_decimal_int(arg);
    print(kLevelNormal, "book_learn = %d\n", driver.book_learn);
    // Bit 1 goes to open_bklearn_file, and its failure turns learning off entirely. Bits 2 or 4
    // open the learn book when it is not already open.
    if (!open_bklearn_file((driver.book_learn & 1) != 0)) driver.book_learn = 0;
    if ((driver.book_learn & 6) != 0 && learn_book.file == nullptr) learn_book_open();
    return 0;
}

}  // namespace vlek
