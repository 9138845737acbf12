// Stand-in for the evaluation tables until the evaluation exists.
#include "engine/protocol/engine_services.h"

namespace vlek {

void init_eval_tables() {}

}  // namespace vlek
