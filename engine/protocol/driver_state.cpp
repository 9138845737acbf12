// Definitions of the driver state.
#include "engine/protocol/driver_state.h"

// Driver globals that the board and notation code read by their plain names.
int side_to_move = 0;
int engine_state = vlek::engine_normal;
int gui_type = 0;
int fritz_mode = 0;
int space_in_PV = 1;
int move_number_in_PV = 1;

namespace vlek {

DriverState driver;

}  // namespace vlek
