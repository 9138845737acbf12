// Commands of the search settings, the search statistics and the
// tablebases, until those exist.
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_table.h"

namespace vlek {

// Each handler only reports its command as unavailable through command_not_available and changes
// no setting. These names are the same as the handlers in search_commands.cpp, so a program links
// one file or the other, not both.
int cmd_egtb_cache(const char*) { return command_not_available("egtb_cache"); }
int cmd_null_low(const char*) { return command_not_available("null_low"); }
int cmd_null_high(const char*) { return command_not_available("null_high"); }
int cmd_null_endgame(const char*) { return command_not_available("null_endgame"); }
int cmd_null_split(const char*) { return command_not_available("null_split"); }
int cmd_prune(const char*) { return command_not_available("prune"); }
// qexact here leaves qsearch_mask unchanged, since set_qsearch_mask is not called.
int cmd_qexact(const char*) { return command_not_available("qexact"); }
int cmd_deepen(const char*) { return command_not_available("deepen"); }
int cmd_fail_low_early(const char*) { return command_not_available("fail_low_early"); }
int cmd_window(const char*) { return command_not_available("window"); }
int cmd_icheck(const char*) { return command_not_available("icheck"); }
int cmd_irepcheck(const char*) { return command_not_available("irepcheck"); }
int cmd_irecapture(const char*) { return command_not_available("irecapture"); }
int cmd_ipawn7(const char*) { return command_not_available("ipawn7"); }
int cmd_inullthreat(const char*) { return command_not_available("inullthreat"); }
int cmd_tbldir(const char*) { return command_not_available("tbldir"); }
// The statistics command is named ".", the same line a running search reads as a request for its
// statistics.
int cmd_search_stats(const char*) { return command_not_available("."); }

}  // namespace vlek
