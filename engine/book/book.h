// The opening books: the on-disk hash file of book entries ("qvbook.bin"
// and the learn book "qvlearn.bin"), the choice of a book move at the root,
// the first-move mode, the engine's random generator, and the building,
// extending and learning of books.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/board/board_types.h"

namespace vlek {

// --- the file format ---

// One entry: one move of one position (20 bytes in the file).
struct book_entry {
    std::uint32_t key_lo = 0;
    std::uint32_t key_hi = 0;
    std::uint32_t next = 0;   // next entry of the chain, 0 ends it
    std::uint32_t count = 0;  // games or learn events
    std::uint16_t move = 0;   // low 15 bits of the move word
    std::uint8_t side = 0;    // side to move in the position
    std::int8_t flags = 0;    // annotation -3 "??" .. 3 "!!"
};

constexpr int book_header_size = 128;
constexpr int book_entry_size = 20;
constexpr char book_magic[] = "QVBOOK101";
// Home entries of the learn book the engine creates.
constexpr std::uint32_t learn_book_buckets = 20000;

// An open book: the header image and the file (null when closed).
struct book_file {
    std::FILE* file = nullptr;
    std::string name;  // the path that was opened
    std::uint32_t buckets = 0;
    std::uint32_t entry_offset = book_header_size;
    std::uint32_t entry_size = book_entry_size;
    std::uint32_t next_free = 0;
};

extern book_file main_book;
extern book_file learn_book;

// Book settings of the console commands.
struct BookSettings {
    int book_random = 1;    // 0: only a most frequent move is played
    int overwrite_vgm = 0;  // 0: the learn book never changes a main-book "!!" move
    std::string main_name = "qvbook.bin";
    std::string learn_name = "qvlearn.bin";
};
extern BookSettings book_settings;

// Packs and unpacks an entry in the file's layout.
void book_entry_pack(const book_entry& entry, unsigned char* bytes);
book_entry book_entry_unpack(const unsigned char* bytes);
// The 128-byte header of a book with `buckets` home entries and `next_free` entries.
void book_header_pack(std::uint32_t buckets, std::uint32_t next_free, unsigned char* bytes);

// Checks a header image against the file length; null when it is sound,
// else the reason.
const char* book_header_problem(const unsigned char* header, long file_length);

// Opens a book for reading ("rb") or update ("r+b") and checks its header;
// on success prints the header line at level 8 and returns true. A failing
// book is reported with its cause and left closed.
bool book_file_open(const char* name, book_file& book, bool update = false);
void book_file_close(book_file& book);

// Opens the main book; a name without a folder that is not in the working
// directory is looked for beside the executable, then in ../share/vlek.
void book_open_main(const char* name);
// Opens the learn book (book_settings.learn_name); false when it is missing or bad.
bool learn_book_open();

// 0 when the 20 bytes at `offset` were read (written), 1 on failure.
int book_entry_read(std::FILE* file, book_entry& entry, long offset);
int book_entry_write(std::FILE* file, const book_entry& entry, long offset);

// Offset of entry `index` in the file.
long book_entry_offset(const book_file& book, std::uint32_t index);

// The first entry of the position's chain with this key and side, or null;
// `index`, when given, receives the entry's index in the file.
book_entry* book_entry_find(book_entry* buffer, const book_file& book, std::uint32_t key_lo,
                            std::uint32_t key_hi, int side, std::uint32_t* index = nullptr);
// The next matching entry after the one in `buffer`, or null (`index` as above).
book_entry* book_entry_next_match(book_entry* buffer, const book_file& book, std::uint32_t key_lo,
                                  std::uint32_t key_hi, int side, std::uint32_t* index = nullptr);
// The file offset of the entry of (key, side, move), added when missing; 0 on failure.
long book_entry_find_or_add(book_entry* buffer, book_file& book, std::uint32_t key_lo,
                            std::uint32_t key_hi, int side, move_word move);

// --- the choice of a book move ---

constexpr int book_max_candidates = 50;
// A candidate's name: its short notation, annotation and learn mark.
constexpr int book_name_size = 24;

// Annotation text of a flag -3..3 ("??" .. "!!"), "" outside.
const char* annotation_text(int flag);

int book_collect_moves(const book_file& book, int side, std::uint32_t key_lo,
                       std::uint32_t key_hi, move_entry* out_moves, std::uint32_t* out_counts,
                       int* out_flags, int limit, const move_entry* legal, int legal_count,
                       char (*out_names)[book_name_size]);
void book_show_moves(char (*names)[book_name_size], const int* flags, const std::uint32_t* counts,
                     const std::uint32_t* weights, int n, std::uint32_t total, int level,
                     int analysis_form);
move_word book_choose_move(int side, move_entry* moves, int count, move_word* move, int level,
                           int analysing, int* several);
move_word choose_first_move(int side, const move_entry* moves, int count, move_word* move);

// The engine's multiply-with-carry generator, seeded from the clock on first use.
void rng_seed(std::uint32_t seed);
void rng_seed_once();
std::uint32_t rng_next();
std::uint32_t rng_below(std::uint32_t n);

// --- building and learning ---

// Move selection of the builders: whether a move of side `s` with
// annotation `a` in a game with result `r` is used, and its count step.
int book_move_weight(int mode, int annotation, int result, int side, int annotated_only);

// The in-memory book of a build: B home entries, then overflow entries.
struct mem_book {
    std::vector<book_entry> entries;
    std::uint32_t buckets = 0;
    std::uint32_t next_free = 0;
    bool growth_failed = false;
};

book_entry* mem_book_add(mem_book& table, std::uint32_t key_lo, std::uint32_t key_hi, int side,
                         move_word move);
book_entry* mem_book_find(mem_book& table, std::uint32_t key_lo, std::uint32_t key_hi, int side);
book_entry* mem_book_next_match(mem_book& table, const book_entry* entry, std::uint32_t key_lo,
                                std::uint32_t key_hi, int side);
// Deletes unflagged entries seen fewer than `minimum` times and relinks the
// chains; the new number of entries in use, or -1 on an inconsistency.
long mem_book_prune(mem_book& table, std::uint32_t minimum);

// Writes `bytes` to `target` through a temporary file beside it (flushed,
// then renamed over the target); false with the reason printed on failure.
bool write_file_replacing(const std::string& target,
                          const std::vector<unsigned char>& bytes);

void book_create_from_pgn(const char* pgn, const char* book_name, int ply_limit,
                          std::uint32_t buckets, std::uint32_t minimum, int mode,
                          int annotated_only);
void book_add_games(const char* pgn, const char* book_name, int ply_limit, int mode,
                    int annotated_only);
// Records that `side`'s `move` in the position (key) is bad, creating the
// learn book when it is missing (a damaged one is kept as "<name>.bad").
void learn_book_update(move_word move, std::uint32_t key_lo, std::uint32_t key_hi, int side);
// Opens the learn book, creating it when missing or damaged; false when impossible.
bool learn_book_ready();
// Counts (key, side, move) once more in a book, with `flags` when nonzero.
void book_learn_move(book_file& book, const char* name, move_word move, std::uint32_t key_lo,
                     std::uint32_t key_hi, int side, int flags);

// Commands.
int cmd_book_create(const char* arg);
int cmd_book_add(const char* arg);
int cmd_book_file(const char* arg);
int cmd_lbook_file(const char* arg);
int cmd_book_learn(const char* arg);
int cmd_book_random(const char* arg);

}  // namespace vlek
