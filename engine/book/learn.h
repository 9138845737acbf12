// Learned positions: the binary ring file "learnpos.bin", the text file
// "learnpos.vlk", and their planting into the hash table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/board/board_types.h"

namespace vlek {

constexpr int learn_header_size = 128;
constexpr std::uint32_t learn_default_capacity = 10000;

// One learned position (16 bytes in the file).
struct learn_record {
    std::uint32_t key_lo = 0;
    std::uint32_t key_hi = 0;
    std::int16_t score = 0;  // centipawns, side to move's view
    std::int16_t depth = 0;  // plies
    std::uint16_t move = 0;  // low 15 bits
    std::uint8_t side = 0;
};

struct LearnState {
    int pos_learn = 0;
    int margin = 40;  // margin_pos_learn
    std::FILE* bin = nullptr;
    std::FILE* text = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t file_ring = 0;  // the file's next slot (its header's ring index)
    std::vector<learn_record> records;
    std::uint32_t count = 0;
    std::uint32_t ring = 0;  // next slot of the memory array
};
extern LearnState learn;

// 0 created, 1 no memory, 2 the file could not be created.
int create_learn_file(const char* name, std::uint32_t capacity);
int load_learn_file();
void write_learn_record(int score, int depth, move_word move);
int import_learned_positions(const char* file_name);
// Closes "learnpos.bin" and "learnpos.vlk" (program end).
void close_learn_files();

int cmd_pos_learn(const char* arg);
int cmd_import_pos(const char* arg);
int cmd_margin_pos_learn(const char* arg);

}  // namespace vlek
