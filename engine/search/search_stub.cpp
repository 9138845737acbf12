// Stand-ins for the search until it exists: no move is found, so the game
// driver reads input and moves are typed for both sides.
#include "engine/board/movegen.h"
#include "engine/protocol/engine_services.h"

#include <cstring>

namespace vlek {

int think(int, int& flags, int& score, int& iteration_score, int& depth)
{
    flags = 0;
    score = 0;
    iteration_score = 0;
    depth = 0;
    return 0;
}

int ponder_on_hint(int, int& flags, int& score, int& iteration_score, int& depth, int& outcome)
{
    flags = 0;
    score = 0;
    iteration_score = 0;
    depth = 0;
    outcome = 0;
    return 0;
}

void clear_history()
{
    std::memset(move_gen.history_table, 0, sizeof move_gen.history_table);
    std::memset(move_gen.mate_killer, 0, sizeof move_gen.mate_killer);
    std::memset(move_gen.killer1, 0, sizeof move_gen.killer1);
    std::memset(move_gen.killer2, 0, sizeof move_gen.killer2);
}

void age_history() {}

bool search_root_board(const int**, const int**)
{
    return false;
}

}  // namespace vlek
