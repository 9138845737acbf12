// Learned positions: positions where the engine's score fell markedly early
// in a game, kept in "learnpos.bin" (a ring of records) and "learnpos.vlk"
// (text), and planted into the hash table as permanent entries.
#include "engine/book/learn.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/make_move.h"
#include "engine/board/notation.h"
#include "engine/book/book.h"
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/engine_services.h"
#include "engine/protocol/output.h"
#include "engine/protocol/stdin_reader.h"
#include "engine/search/tt.h"
#include "engine/tools/game_record.h"

namespace vlek {

// The one learning state shared by this file: pos_learn switches the feature, bin and text are the
// open files, capacity and file_ring mirror the binary header, and records holds the file's valid
// rows in memory, with count rows filled and ring the next memory slot to overwrite.
LearnState learn;

namespace {

// Opened by plain relative names, so both files live in the process's current directory.
constexpr const char* bin_name = "learnpos.bin";
constexpr const char* text_name = "learnpos.vlk";
// sizeof includes the terminating zero, so ten bytes are written at header offset 16 and compared
// by header_problem.
constexpr const char learn_magic[] = "vleklearn";
// Largest capacity a header may claim before allocate_records sizes the records vector from it.
constexpr std::uint32_t max_capacity = 1000000;
// On disk a record is two 4-byte key words, then score, depth and move as 2 bytes each, the side
// byte and one zero pad byte.
constexpr int record_size = 16;
// Bound flag and age that store_learned_positions hands to the hash table for every learned row.
constexpr int hash_both_bounds = 3;
constexpr int hash_permanent_age = 127;
// A drop is learned only while the game is at most this many plies past the last book move or past
// the first search.
constexpr int young_game_plies = 60;
// A previous score below this is not followed by learning, whatever the later drop.
constexpr int lowest_previous_score = -200;

// Writes least significant byte first by shifting, so the file's byte order does not depend on the
// host.
void put_u32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
// Inverse of put_u32: bytes 0x80, 0x00, 0x00, 0x00 give 128.
std::uint32_t get_u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put_u16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
std::uint16_t get_u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Fixed layout: capacity at 0, the constant 1 at 4, the record offset 128 at 8, file_ring at 12,
// the mark at 16, zeros elsewhere. It reads learn.capacity and learn.file_ring, so both must be
// current before it is called.
void pack_header(unsigned char* bytes) {
    std::memset(bytes, 0, learn_header_size);
    put_u32(bytes, learn.capacity);
    put_u32(bytes + 4, 1);
    put_u32(bytes + 8, learn_header_size);
    put_u32(bytes + 12, learn.file_ring);
    std::memcpy(bytes + 16, learn_magic, sizeof learn_magic);
}

// Score and depth go through uint16_t, so a negative score such as -50 is stored as 0xFFCE and
// unpack_record's int16_t cast turns it back into -50.
void pack_record(const learn_record& r, unsigned char* bytes) {
    put_u32(bytes, r.key_lo);
    put_u32(bytes + 4, r.key_hi);
    put_u16(bytes + 8, static_cast<std::uint16_t>(r.score));
    put_u16(bytes + 10, static_cast<std::uint16_t>(r.depth));
    put_u16(bytes + 12, r.move);
    bytes[14] = r.side;
    bytes[15] = 0;
}

// Byte 15, the pad, is not read.
learn_record unpack_record(const unsigned char* bytes) {
    learn_record r;
    r.key_lo = get_u32(bytes);
    r.key_hi = get_u32(bytes + 4);
    r.score = static_cast<std::int16_t>(get_u16(bytes + 8));
    r.depth = static_cast<std::int16_t>(get_u16(bytes + 10));
    r.move = get_u16(bytes + 12);
    r.side = bytes[14];
    return r;
}

// Why a header cannot be used; null when it can.
const char* header_problem(const unsigned char* h) {
    // Checks run in order and only the first failure is reported. The ring index must be below
    // capacity because write_learn_record seeks to 128 + file_ring * 16.
    const std::uint32_t capacity = get_u32(h);
    if (capacity < 1 || capacity > max_capacity) return "capacity outside 1..1000000";
    if (get_u32(h + 4) != 1) return "second word is not 1";
    if (get_u32(h + 8) != learn_header_size) return "record offset is not 128";
    if (get_u32(h + 12) >= capacity) return "ring index past the capacity";
    if (std::memcmp(h + 16, learn_magic, sizeof learn_magic) != 0) return "no vleklearn mark";
    return nullptr;
}

// assign replaces any earlier rows with capacity zeroed records. On bad_alloc the vector is left
// empty, so write_learn_record's size test then skips the memory copy.
bool allocate_records(std::uint32_t capacity) {
    try {
        learn.records.assign(capacity, learn_record{});
    } catch (const std::bad_alloc&) {
        learn.records.clear();
        print(kLevelError, "Not enough memory for learned positions\n");
        return false;
    }
    return true;
}

// Nulling the pointers lets this run repeatedly without closing a file twice.
void close_files() {
    if (learn.bin != nullptr) std::fclose(learn.bin);
    if (learn.text != nullptr) std::fclose(learn.text);
    learn.bin = nullptr;
    learn.text = nullptr;
}

// Opens the binary file for update, creating it when missing; a file with
// a bad header is kept as "learnpos.bin.bad" and a new one is made.
std::FILE* open_binary_file() {
    // "r+b" fails when the file is missing, and that failure leads to creating a fresh one.
    std::FILE* file = std::fopen(bin_name, "r+b");
    if (file == nullptr) {
        // create_learn_file also resets learn.capacity and learn.file_ring to the defaults and
        // reallocates records.
        if (create_learn_file(bin_name, learn_default_capacity) != 0) return nullptr;
        return std::fopen(bin_name, "r+b");
    }
    unsigned char header[learn_header_size];
    // A file shorter than 128 bytes is treated like a bad header.
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    const char* problem = read ? header_problem(header) : "short header";
    if (problem == nullptr) {
        // Rewound because load_learn_file reads the header again from the start.
        std::rewind(file);
        return file;
    }
    std::fclose(file);
    const std::string bad = std::string(bin_name) + ".bad";
    std::rename(bin_name, bad.c_str());
    print(kLevelError, "\"%s\" is damaged (%s): kept as \"%s\", a new one is made\n", bin_name,
          problem, bad.c_str());
    if (create_learn_file(bin_name, learn_default_capacity) != 0) return nullptr;
    return std::fopen(bin_name, "r+b");
}

}  // namespace

// The header is written alone, with no records, so loading a new file yields zero rows. "wb"
// truncates any existing file of that name.
int create_learn_file(const char* name, std::uint32_t capacity) {
    learn.capacity = capacity;
    learn.file_ring = 0;
    if (!allocate_records(capacity)) return 1;
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) return 2;
    unsigned char header[learn_header_size];
    pack_header(header);
    const bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    if (std::fclose(file) != 0 || !ok) return 2;
    print(kLevelNormal, "created empty binary learn file\n");
    return 0;
}

int load_learn_file() {
    // Reset first, so with learning off the memory array counts as empty.
    learn.count = 0;
    learn.ring = 0;
    if (learn.pos_learn == 0) return 0;
    learn.bin = open_binary_file();
    if (learn.bin == nullptr) return 1;
    unsigned char header[learn_header_size];
    if (std::fread(header, 1, sizeof header, learn.bin) != sizeof header) return 1;
    learn.capacity = get_u32(header);
    learn.file_ring = get_u32(header + 12);
    if (!allocate_records(learn.capacity)) return 1;
    unsigned char bytes[record_size];
    // Reading stops at capacity rows or at the end of the file. A row with side above 1 or depth
    // outside 1..63 is skipped without taking a slot; a zero pad row, for example, has depth 0 and
    // is dropped.
    while (learn.count < learn.capacity &&
           std::fread(bytes, 1, sizeof bytes, learn.bin) == sizeof bytes) {
        const learn_record r = unpack_record(bytes);
        if (r.side > 1 || r.depth < 1 || r.depth > 63) continue;
        learn.records[learn.count++] = r;
    }
    // The hash table may not exist yet. cmd_pos_learn also installs store_learned_positions as the
    // table's refill_after_clear hook.
    if (tt.hash_table != nullptr) store_learned_positions();
    // The memory ring resumes after the loaded rows, or at 0 when full. With 250 rows in a
    // 10000-row file it is 250, independent of the file's own file_ring.
    learn.ring = learn.count >= learn.capacity ? 0 : learn.count;
    return 0;
}

void write_learn_record(int score, int depth, move_word move) {
    if (learn.pos_learn == 0 || learn.bin == nullptr || learn.capacity == 0) return;
    learn_record r;
    r.key_lo = key_lo();
    r.key_hi = key_hi();
    r.score = static_cast<std::int16_t>(score);
    r.depth = static_cast<std::int16_t>(depth);
    // Only the move's low 15 bits and the low bit of side_to_move are kept; the key is that of the
    // current position.
    r.move = static_cast<std::uint16_t>(move & move_low15_mask);
    r.side = static_cast<std::uint8_t>(side_to_move & 1);
    unsigned char bytes[record_size];
    pack_record(r, bytes);
    // Slot n lies at 128 + 16n, so slot 3 starts at byte 176.
    std::fseek(learn.bin, learn_header_size + static_cast<long>(learn.file_ring) * record_size,
               SEEK_SET);
    std::fwrite(bytes, 1, sizeof bytes, learn.bin);
    // Wraps to overwrite the oldest slot: with capacity 10000, slot 9999 is followed by slot 0.
    learn.file_ring = (learn.file_ring + 1) % learn.capacity;
    // The header is rewritten after every record so that the file's ring index follows it. fflush
    // then pushes both writes out of the stdio buffer.
    unsigned char header[learn_header_size];
    pack_header(header);
    std::fseek(learn.bin, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, learn.bin);
    std::fflush(learn.bin);
    // Memory is updated only when records was allocated at full capacity. count stops growing at
    // capacity while ring keeps wrapping.
    if (learn.records.size() == learn.capacity) {
        learn.records[learn.ring] = r;
        learn.ring = (learn.ring + 1) % learn.capacity;
        if (learn.count < learn.capacity) ++learn.count;
    }
}

void store_learned_positions() {
    if (learn.pos_learn == 0 || tt.hash_table == nullptr) return;
    // Entries are stored under hash_permanent_age, and the previous age is restored afterwards.
    // Depth goes in multiplied by 64.
    const int age = tt.hash_age;
    tt.hash_age = hash_permanent_age;
    for (std::uint32_t i = 0; i < learn.count; ++i) {
        const learn_record& r = learn.records[i];
        hash_store_with_key(r.side, r.score, r.depth * 64, 0, hash_both_bounds, r.move, r.key_lo,
                            r.key_hi);
    }
    tt.hash_age = age;
    print(kLevelNormal, "Stored %d learned positions into hash table\n",
          static_cast<int>(learn.count));
}

void record_learned_position(int score, int iteration_score, int depth, int last_score,
                             int last_book_ply, std::uint32_t move) {
    // Nothing is learned while analysing, when neither file is open, or in games that did not
    // begin from the start position.
    if (learn.pos_learn == 0 || engine_state == engine_analysing) return;
    if (learn.bin == nullptr && learn.text == nullptr) return;
    if (game_record.start_position_game == 0) return;
    // Learning is skipped only when both distances exceed 60. At ply 80 with the last book move at
    // ply 30, a drop is still learned even if the first search was at ply 10.
    if (game_record.record_ply - last_book_ply > young_game_plies &&
        game_record.record_ply - driver.first_search_ply > young_game_plies)
        return;
    if (last_score < lowest_previous_score) return;
    // Both scores must have fallen by at least the margin. With margin 40 and a previous score of
    // 20, an iteration score of -25 qualifies (20 ≥ 15) but -15 does not (20 < 25).
    if (last_score < score + learn.margin || last_score < iteration_score + learn.margin) return;
    if (learn.text != nullptr) {
        const int side = side_to_move;
        char fen[fen_buffer_size];
        board_to_fen_full(side, fen);
        char text[move_text_size];
        // The move is made only to form its SAN and is taken back at once, so write_learn_record
        // below still keys the position before the move.
        do_move(side, move);
        move_to_san(move, text);
        undo_move(side, move);
        // The line holds depth, score, SAN and FEN, the order import_learned_positions reads back.
        std::fprintf(learn.text, "%d %d %s %s\n", depth, iteration_score, text, fen);
        std::fflush(learn.text);
    }
    // The stored score is iteration_score, not score.
    write_learn_record(iteration_score, depth, move);
    if (driver.uci_mode != 0)
        print(kLevelUciReply, "info string learned positon\n");
    else
        print(kLevelNormal, "learned position\n");
}

int import_learned_positions(const char* file_name) {
    // Every imported line goes through write_learn_record, so nothing can be imported without an
    // open binary file.
    if (learn.bin == nullptr) return 1;
    std::FILE* file = std::fopen(file_name, "r");
    if (file == nullptr) return 1;
    // A line longer than 255 characters arrives in pieces, and each piece is parsed as a line of
    // its own.
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string text = line;
        strip_line_end(text);
        // The board is reset for every line, so each FEN is set up on a fresh game.
        new_game(0);
        int depth = 0;
        int score = 0;
        char move_text[40] = "";
        int consumed = 0;
        // %n does not count towards sscanf's result, hence the separate consumed > 0 test. The FEN
        // is whatever follows the move and its trailing blanks.
        bool ok = std::sscanf(text.c_str(), "%d %d %39s %n", &depth, &score, move_text,
                              &consumed) == 3 &&
                  consumed > 0;
        if (ok) {
            int side = 0;
            ok = set_board_from_fen(text.c_str() + consumed, side, 0, nullptr, nullptr) == 0;
            if (ok) {
                side_to_move = side;
                const move_word move = parse_move(move_text, side, nullptr, nullptr);
                // parse_move returning 0 means the move text did not fit the position.
                ok = move != 0;
                if (ok) write_learn_record(score, depth, move);
            }
        }
        if (!ok) print(kLevelError, "Error importing position %s\n", text.c_str());
    }
    std::fclose(file);
    // After the import the engine is left in a new game.
    new_game(1);
    return 0;
}

void close_learn_files() {
    close_files();
}

// Files are closed first so that a repeated command reopens them; the refill hook is installed
// whichever value is given.
int cmd_pos_learn(const char* arg) {
    close_files();
    learn.pos_learn = read_decimal_int(arg);
    print(kLevelNormal, "pos_learn = %d\n", learn.pos_learn);
    tt.refill_after_clear = store_learned_positions;
    if (learn.pos_learn != 0) {
        learn.text = std::fopen(text_name, "a");
        load_learn_file();
        // If neither file opened, learning is switched off before the hash table is cleared, so
        // store_learned_positions plants nothing if it runs then.
        if (learn.bin == nullptr && learn.text == nullptr) {
            learn.pos_learn = 0;
            clear_hash_table();
        }
    } else {
        clear_hash_table();
    }
    return 0;
}

int cmd_import_pos(const char* arg) {
    // The import's result is dropped; the command always returns 0.
    import_learned_positions(skip_blanks(arg));
    return 0;
}

int cmd_margin_pos_learn(const char* arg) {
    // Sets the drop margin that record_learned_position compares against; LearnState gives it 40.
    return set_int_option("margin_pos_learn", learn.margin, arg);
}

}  // namespace vlek
