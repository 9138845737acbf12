// Console commands of the search settings: null-move reductions and
// extensions in plies, pruning, the quiescence mode, deepening, the early
// fail-low return and the aspiration window.
#include <cstdlib>

#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/output.h"
#include "engine/search/search.h"
#include "engine/search/search_params.h"

namespace vlek {

namespace {

// Reads a number of plies, stores it in 1/64 ply (truncated) and echoes it.
int set_plies(const char* name, int& target, const char* argument) {
    // A null argument counts as empty text, and strtod gives 0 for empty or non-numeric text, so a
    // bare command sets the value to zero.
    const double plies = std::strtod(skip_blanks(argument != nullptr ? argument : ""), nullptr);
    // The cast truncates toward zero: 0.6 plies gives 38.4, stored as 38. The echo shows the typed
    // 0.60, not the stored 0.59375.
    target = static_cast<int>(plies * kOnePly);
    print(kLevelNormal, "%s = %.2f\n", name, plies);
    return 0;
}

}  // namespace

// Each of these handlers passes its argument to set_plies with the name to echo and its field in
// search_params, so all of them take plies and store 1/64 ply.
int cmd_null_low(const char* a) {
    return set_plies("null_low", search_params.null_low, a);
}
int cmd_null_high(const char* a) {
    return set_plies("null_high", search_params.null_high, a);
}
int cmd_null_endgame(const char* a) {
    return set_plies("null_endgame", search_params.null_endgame, a);
}
int cmd_null_split(const char* a) {
    return set_plies("null_split", search_params.null_split, a);
}
int cmd_icheck(const char* a) {
    return set_plies("icheck", search_params.icheck, a);
}
int cmd_irepcheck(const char* a) {
    return set_plies("irepcheck", search_params.irepcheck, a);
}
int cmd_irecapture(const char* a) {
    return set_plies("irecapture", search_params.irecapture, a);
}
int cmd_ipawn7(const char* a) {
    return set_plies("ipawn7", search_params.ipawn7, a);
}
int cmd_inullthreat(const char* a) {
    return set_plies("inulltreat", search_params.inullthreat, a);
}

// These are stored through set_int_option as whole numbers, without the ply scaling.
int cmd_prune(const char* a) {
    return set_int_option("prune", search_params.prune, a);
}
int cmd_deepen(const char* a) {
    return set_int_option("deepen", search_params.deepen, a);
}
int cmd_fail_low_early(const char* a) {
    return set_int_option("fail_low_early", search_params.fail_low_early, a);
}
int cmd_window(const char* a) {
    return set_int_option("window", search_params.window, a);
}

int cmd_qexact(const char* a) {
    search_params.qexact = read_decimal_int(a != nullptr ? a : "");
    print(kLevelNormal, "exact_qsearch = %d\n", search_params.qexact);
    // The mask is derived again at once, so the quiescence search and the echo below see the new
    // qexact. For example, qexact 2 gives mask 7, echoed as
    // SKIP_LOOSERS,CHECK_CHECK_WINNERS,ALL_MOVES_IN_CHECK.
    set_qsearch_mask();
    // 96 bytes hold all four names with their commas (71 characters) and the terminator.
    char text[96];
    print(kLevelNormal, "qsearch_mask = %s\n", qsearch_mask_text(text, sizeof text));
    return 0;
}

}  // namespace vlek
