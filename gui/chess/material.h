// Material balance and ending classes.
#pragma once

#include "chess/position.h"

#include <string>

namespace korvane::chess {

// material_code of a side with no class.
inline constexpr int no_material_class = 200;

// Value of White's pieces minus Black's on pos (kings cancel out).
int material_balance(const Position& pos);

// Text naming the surplus pieces of each side ("white has R+P adv.").
std::string material_text(const Position& pos);

// material_code of White and of Black on pos.
struct MaterialCodes {
    int white = 0;
    int black = 0;
};
MaterialCodes material_codes(const Position& pos);

// Ending class of pos ("draw", "P0".."Q9"), "" when either side has no class.
std::string ending_class_of_position(const Position& pos);

// Ending class key of two material codes lo <= hi, both below 200.
std::string classify_material(int lo, int hi);

}  // namespace korvane::chess
