// The test-suite runners: "test" runs a command script of positions and
// solutions, "epdtest" an EPD file with bm/am operations. Each position is
// searched under the current limits; the root search reports every new best
// move here, so the runners know when a solution was found, lost or a mate
// seen. Positions are filed into result files, exported as PGN (and EPD),
// and a summary is appended to "test.sum".
#include "engine/tools/test_suite.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/eval/evaluate.h"
#include "engine/protocol/clock.h"
#include "engine/protocol/command_handlers.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/search/root_search.h"
#include "engine/search/search.h"
#include "engine/search/search_params.h"
#include "engine/search/tablebase.h"
#include "engine/search/tt.h"

namespace vlek {

// Filled by test_track_best_move while think runs, then read and reset by test_position for each
// position.
TestState test_state;

namespace {

// Filing thresholds. For example, a solution found at 50,000 nodes goes to hairy (over 10,000) but
// not to rh (at most 200,000). If it was never lost after being found (lost_nodes 0, at most
// 20,000), it also goes to clean and eclean.
constexpr std::uint64_t hairy_nodes = 10000;
constexpr std::uint64_t clean_lost_nodes = 20000;
constexpr std::uint64_t rh_nodes = 200000;
// A reported best score at or above this counts as a mate seen.
constexpr int mate_seen_score = 29901;

// The result files and totals of one run.
struct SuiteRun {
    std::FILE* lost = nullptr;
    std::FILE* hairy = nullptr;
    std::FILE* rh = nullptr;
    std::FILE* clean = nullptr;
    std::FILE* eclean = nullptr;
    std::FILE* pgn = nullptr;
    std::FILE* epd = nullptr;
    bool epd_suite = false;
    std::string title;
    int tested = 0;
    int found = 0;
    int mates = 0;
    int mates_missed = 0;
    std::uint64_t nodes = 0;
    std::uint64_t qnodes = 0;
    std::uint64_t evals = 0;       // calls of the evaluation
    std::uint64_t full_evals = 0;  // of them, full evaluations (no lazy exit)
    // Tablebase probes and hits. The tablebase layer of this build finds no
    // tables, so both stay 0; they are still the counts the searches made.
    std::uint64_t tb_probes = 0;
    std::uint64_t tb_hits = 0;
    // Solved positions add their found-at node count; unsolved ones add all their nodes.
    std::uint64_t test_nodes = 0;
    std::uint64_t win_nodes = 0;
    std::uint64_t mate_nodes = 0;
    double seconds = 0.0;
    double win_time = 0.0;
    double mate_time = 0.0;
    double depth_sum = 0.0;
    // Sums of log10 values, divided by the solved count in the summary to give mean logarithms.
    double log_win_nodes = 0.0;
    double log_win_time = 0.0;
    int max_depth = 0;
};

// Safe to call twice: the pointer is reset, so a second close does nothing.
void close_file(std::FILE*& f) {
    if (f != nullptr) std::fclose(f);
    f = nullptr;
}

// Every file is truncated. An EPD suite writes its lost positions as raw EPD lines to lost.epd and
// gets no tmp.epd. On failure the caller still closes whatever did open.
bool open_result_files(SuiteRun& run) {
    run.lost = std::fopen(run.epd_suite ? "lost.epd" : "lost.ci", "w");
    run.hairy = std::fopen("hairy.ci", "w");
    run.rh = std::fopen("rh.ci", "w");
    run.clean = std::fopen("clean.ci", "w");
    run.eclean = std::fopen("eclean.ci", "w");
    run.pgn = std::fopen("tmp.pgn", "w");
    if (!run.epd_suite) run.epd = std::fopen("tmp.epd", "w");
    const bool ok = run.lost != nullptr && run.hairy != nullptr && run.rh != nullptr &&
                    run.clean != nullptr && run.eclean != nullptr && run.pgn != nullptr &&
                    (run.epd_suite || run.epd != nullptr);
    if (!ok) print(kLevelError, "Cannot create the test result files\n");
    return ok;
}

void close_result_files(SuiteRun& run) {
    for (std::FILE** f : {&run.lost, &run.hairy, &run.rh, &run.clean, &run.eclean, &run.pgn,
                          &run.epd})
        close_file(*f);
}

// Writes a position's three lines, with an extra remark after the first.
void file_lines(std::FILE* f, const std::string* lines, const std::string& remark = "") {
    // A missing file is skipped. The remark is written verbatim and must end with its own newline.
    if (f == nullptr) return;
    std::fprintf(f, "%s\n", lines[0].c_str());
    if (!remark.empty()) std::fputs(remark.c_str(), f);
    std::fprintf(f, "%s\n%s\n", lines[1].c_str(), lines[2].c_str());
    // Flushed after each position, so the files are complete up to the last tested position even
    // if the run stops.
    std::fflush(f);
}

std::string move_text(move_word move) {
    char text[move_text_size];
    move_to_text_checked(move, text, side_to_move);
    return text;
}

// Adds the words of a solution line; false when none parsed.
void add_solutions(const char* words) {
    char word[64];
    int consumed = 0;
    // %n gives how far each word reached, so words advances word by word. For example, "Qxf7 Rd1?"
    // stores two moves and sets avoid for the whole position. Rejected moves are reported and left
    // out.
    while (std::sscanf(words, "%63s%n", word, &consumed) == 1) {
        words += consumed;
        std::string w = word;
        if (!w.empty() && w.back() == '?') test_state.avoid = true;
        print(kLevelSuiteDetail, " %s", word);
        const move_word m = parse_move(word, side_to_move, nullptr, nullptr);
        if (m == 0)
            print(kLevelSuiteSummary, "ERROR move %s rejected\n", word);
        else
            test_state.solutions.push_back(static_cast<std::uint16_t>(m & move_low15_mask));
    }
}

// Exports the position with its solutions to tmp.pgn (and tmp.epd).
void export_position(SuiteRun& run) {
    char fen[fen_buffer_size];
    board_to_fen_epd(side_to_move, fen);
    std::fprintf(run.pgn,
                 "[Event \"%s %d\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
                 "[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n[FEN \"%s 0 1\"]\n\n",
                 run.title.c_str(), run.tested + 1, fen);
    const char* number = side_to_move == 0 ? "1." : "1...";
    for (std::size_t i = 0; i < test_state.solutions.size(); ++i) {
        const std::string text = move_text(test_state.solutions[i]);
        // The first solution becomes the main move and the others become parenthesised variations,
        // numbered "1." when side_to_move is 0 and "1..." otherwise.
        std::fprintf(run.pgn, i == 0 ? "%s%s %s " : "(%s%s %s) ", number, "", text.c_str());
    }
    std::fputs(" *\n\n", run.pgn);
    std::fflush(run.pgn);
    if (run.epd != nullptr) {
        std::fprintf(run.epd, "%s %s", fen, test_state.avoid ? "am" : "bm");
        for (const std::uint16_t s : test_state.solutions)
            std::fprintf(run.epd, " %s", move_text(s).c_str());
        std::fprintf(run.epd, "; id \"%s %d\";\n", run.title.c_str(), run.tested + 1);
        std::fflush(run.epd);
    }
}

// Searches the set-up position and files it by the outcome.
void test_position(SuiteRun& run, const std::string* lines, const std::string& epd_line = "") {
    if (test_state.solutions.empty()) print(kLevelSuiteSummary, "ERROR no solutions\n");
    export_position(run);
    // test_track_best_move treats zero as "not yet seen", so these must be cleared before think
    // reports any best move.
    test_state.found_nodes = test_state.lost_nodes = test_state.mate_nodes = 0;
    test_state.found_time = test_state.mate_time = 0.0;
    test_state.lost_depth = 0;
    driver.out_of_book_count = 100;
    int flags = 0;
    int score = 0;
    int iteration_score = 0;
    int depth = 0;
    // The evaluation counters run on across positions, so only the difference over this search is
    // added.
    const std::uint64_t evals_before = eval_state.eval_call_count;
    const std::uint64_t full_evals_before = eval_state.full_eval_count;
    const move_word move =
        static_cast<move_word>(think(side_to_move, flags, score, iteration_score, depth));
    const double seconds = search_elapsed();
    run.tested += 1;
    run.evals += eval_state.eval_call_count - evals_before;
    run.full_evals += eval_state.full_eval_count - full_evals_before;
    // The search starts its tablebase counts at 0.
    run.tb_probes += tb_probes;
    run.tb_hits += tb_hits;
    run.nodes += search_stats.nodes;
    run.qnodes += search_stats.qnodes;
    run.seconds += seconds;
    run.depth_sum += depth;
    run.max_depth = std::max(run.max_depth, search_stats.max_ply);
    // Bit 0x02 of the flags returned by think is taken as the mate report.
    const bool mate_reported = (flags & 0x02) != 0;
    if (mate_reported) run.mates += 1;
    if (move != 0 && is_solution_move(move)) {
        run.found += 1;
        const std::uint64_t found_nodes =
            test_state.found_nodes != 0 ? test_state.found_nodes : search_stats.nodes;
        run.test_nodes += found_nodes;
        run.win_nodes += found_nodes;
        run.win_time += test_state.found_time;
        // The clamps keep log10 finite: nodes count as at least 1 and time as at least 0.001 s,
        // which gives -3.
        run.log_win_nodes += std::log10(static_cast<double>(std::max<std::uint64_t>(found_nodes, 1)));
        run.log_win_time += std::log10(std::max(test_state.found_time, 0.001));
        print(kLevelSuiteDetail, "ok after %.2f sec\n", test_state.found_time);
        print(kLevelSuiteDetail, "test_nodes %lu l %lu\n", static_cast<unsigned long>(found_nodes),
              static_cast<unsigned long>(test_state.lost_nodes));
        // The search reported a mate but test_track_best_move saw no score at or above
        // mate_seen_score at the end; this is counted as mates_missed.
        if (mate_reported && test_state.mate_nodes == 0) {
            print(kLevelSuiteSummary, "\nERROR mate not detected\n");
            run.mates_missed += 1;
        }
        if (test_state.mate_nodes != 0) {
            run.mate_nodes += test_state.mate_nodes;
            run.mate_time += test_state.mate_time;
        }
        if (found_nodes > hairy_nodes) {
            file_lines(run.hairy, lines);
            if (test_state.lost_nodes <= clean_lost_nodes) file_lines(run.clean, lines);
            if (found_nodes > rh_nodes) {
                char remark[96];
                std::snprintf(remark, sizeof remark, "rem found after %lu nodes %.2f sec\n",
                              static_cast<unsigned long>(found_nodes), test_state.found_time);
                file_lines(run.rh, lines, remark);
            }
        }
        if (test_state.lost_nodes <= clean_lost_nodes) file_lines(run.eclean, lines);
    } else {
        run.test_nodes += search_stats.nodes;
        print(kLevelSuiteDetail, "solution not found\n");
        if (mate_reported) print(kLevelSuiteDetail, "Huch, I found a made not in the solution\n");
        // An EPD suite records the original EPD line, so lost.epd can be fed back to epdtest.
        if (run.epd_suite) {
            std::fprintf(run.lost, "%s\n", epd_line.c_str());
            std::fflush(run.lost);
        } else {
            file_lines(run.lost, lines);
        }
        file_lines(run.hairy, lines);
        char remark[96];
        std::snprintf(remark, sizeof remark, "rem not found after %lu nodes %.2f sec\n",
                      static_cast<unsigned long>(search_stats.nodes), seconds);
        file_lines(run.rh, lines, remark);
    }
    print(kLevelSuiteDetail, "%3d tested, %3d found, %3d mates\n", run.tested, run.found,
          run.mates);
    // Cleared here, so the next position's solution line starts from an empty list.
    test_state.solutions.clear();
    test_state.avoid = false;
}

void print_summary(const SuiteRun& run, const char* file_name) {
    // The floors avoid division by zero when nothing was tested, solved or timed.
    const double seconds = run.seconds > 0 ? run.seconds : 0.001;
    const int n = std::max(run.tested, 1);
    const int solved = std::max(run.found, 1);
    const double leaf = run.nodes > 0 ? 100.0 * static_cast<double>(run.qnodes) / run.nodes : 0.0;
    print(kLevelSuiteSummary, "%lu nodes, %lu leavenodes in %.2f sec %.0f n/s\n",
          static_cast<unsigned long>(run.nodes), static_cast<unsigned long>(run.qnodes),
          run.seconds, static_cast<double>(run.nodes) / seconds);
    print(kLevelSuiteSummary, "test nodes %lu win nodes %lu mate nodes %lu\n",
          static_cast<unsigned long>(run.test_nodes), static_cast<unsigned long>(run.win_nodes),
          static_cast<unsigned long>(run.mate_nodes));
    print(kLevelSuiteSummary, "win time %.2f mate time %.2f av depth %.3f (nm %.3f) maxdepth %d, tu %d\n",
          run.win_time, run.mate_time, run.depth_sum / n, run.depth_sum / n, run.max_depth,
          move_stack_high_water());
    print(kLevelSuiteSummary, "log(win_nodes) = %.5f log(win_time) = %.5f\n",
          run.log_win_nodes / solved, run.log_win_time / solved);
    // The console lines always print, but test.sum is appended to only when at least one position
    // was tested.
    if (run.tested < 1) return;
    std::FILE* sum = std::fopen("test.sum", "a");
    if (sum == nullptr) return;
    std::fprintf(sum, "TEST %s by Vlek %s ", file_name, driver.version_text.c_str());
    // The summary names one limit: the node limit if it is at least 0, else a positive depth
    // limit, else clock 0's pt.
    if (search_params.node_limit >= 0)
        std::fprintf(sum, "search_nodes %lu", static_cast<unsigned long>(search_params.node_limit));
    else if (search_params.depth_limit > 0)
        std::fprintf(sum, "search depth %d", search_params.depth_limit);
    else
        std::fprintf(sum, "search time %.2f", clock_state.clocks[0].pt);
    const std::time_t now = std::time(nullptr);
    char date[64];
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(sum, "  %s\n", date);
    char parameters[1024];
    format_parameters(parameters, sizeof parameters, 80);
    std::fprintf(sum, "%s\n", parameters);
    std::fprintf(sum, "%lu nodes, %.2f%% leavenodes %lu eval %.1f%% score in %.2f sec %.0f n/s\n",
                 static_cast<unsigned long>(run.nodes), leaf, static_cast<unsigned long>(run.evals),
                 run.evals > 0 ? 100.0 * static_cast<double>(run.full_evals) / static_cast<double>(run.evals) : 0.0,
                 run.seconds, static_cast<double>(run.nodes) / seconds);
    std::fprintf(sum, "table_add=%lu, table_store=%lu, table_probe=%lu, %.2f%%\n",
                 static_cast<unsigned long>(tt.store_calls), static_cast<unsigned long>(tt.stores_done),
                 static_cast<unsigned long>(tt.probe_calls),
                 tt.probe_calls > 0 ? 100.0 * static_cast<double>(tt.probe_hits) / tt.probe_calls : 0.0);
    // Hash errors are written only for command-script suites.
    if (!run.epd_suite) std::fprintf(sum, "hash_errors %lu, ", static_cast<unsigned long>(tt.hash_errors));
    std::fprintf(sum, "egtb_probe=%lu, egtb_found=%lu\n", static_cast<unsigned long>(run.tb_probes),
                 static_cast<unsigned long>(run.tb_hits));
    std::fprintf(sum, "%3d tested, %3d found, %3d not found, mates %3d, time %.2f\n", run.tested,
                 run.found, run.tested - run.found, run.mates, run.seconds);
    std::fprintf(sum, "test nodes %lu win nodes %lu mate nodes %lu\n",
                 static_cast<unsigned long>(run.test_nodes), static_cast<unsigned long>(run.win_nodes),
                 static_cast<unsigned long>(run.mate_nodes));
    std::fprintf(sum, "win time %.2f mate time %.2f av depth %.3f (nm %.3f) maxdepth %d tu %d\n",
                 run.win_time, run.mate_time, run.depth_sum / n, run.depth_sum / n, run.max_depth,
                 move_stack_high_water());
    if (run.mates_missed > 0) std::fprintf(sum, "ERROR mates bug %d\n", run.mates_missed);
    std::fprintf(sum, "log(win_nodes) = %.5f log(win_time) = %.5f\n\n", run.log_win_nodes / solved,
                 run.log_win_time / solved);
    std::fclose(sum);
}

// Sets up a position from a FEN text; false when it is refused.
bool set_position(const char* fen) {
    int side = 0;
    const char* error = nullptr;
    if (set_board_from_fen(fen, side, 0, nullptr, &error) != 0) {
        print(kLevelError, "setboard: position refused (%s): %s\n",
              error != nullptr ? error : "malformed FEN", fen);
        return false;
    }
    // side_to_move changes only on success; a refused FEN leaves the previous position and side in
    // place.
    side_to_move = side;
    return true;
}

}  // namespace

bool str_starts_with(const char* text, const char* prefix) {
    // An empty prefix matches any text.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is_solution_move(move_word move) {
    // With no solutions nothing counts as solved, even in avoid mode.
    if (test_state.solutions.empty()) return false;
    bool listed = false;
    for (const std::uint16_t s : test_state.solutions)
        if ((move & move_low15_mask) == s) listed = true;
    // In avoid mode, any move outside the list is a solution.
    return test_state.avoid ? !listed : listed;
}

void test_track_best_move(move_word move, int depth, int score) {
    if (test_state.solutions.empty()) return;
    const std::uint64_t nodes = search_stats.nodes;
    // Any score below the mate threshold resets the mate record, so mate_nodes marks the start of
    // the current run of mate scores.
    if (score >= mate_seen_score) {
        if (test_state.mate_nodes == 0) {
            test_state.mate_nodes = nodes;
            test_state.mate_time = search_elapsed();
        }
    } else {
        test_state.mate_nodes = 0;
        test_state.mate_time = 0.0;
    }
    // Losing a found solution records where it was lost and clears found_nodes, so a later return
    // to a solution records fresh nodes and time.
    if (!is_solution_move(move)) {
        if (test_state.found_nodes != 0) {
            test_state.lost_nodes = nodes;
            test_state.lost_depth = depth;
        }
        test_state.found_nodes = 0;
    } else if (test_state.found_nodes == 0) {
        test_state.found_nodes = nodes;
        test_state.found_time = search_elapsed();
    }
}

const char* epd_next_operation(const char* text, std::string& opcode, std::string& operand) {
    opcode.clear();
    operand.clear();
    while (*text == ' ' || *text == '\t') ++text;
    // Returns null when no letter starts an opcode, for example at the end of the line, which ends
    // the caller's loop.
    if (!std::isalpha(static_cast<unsigned char>(*text))) return nullptr;
    while (std::isalnum(static_cast<unsigned char>(*text)) || *text == '_') opcode += *text++;
    while (*text == ' ' || *text == '\t') ++text;
    bool quoted = false;
    // Semicolons inside double quotes stay part of the operand. For example, `id "a;b";` gives
    // opcode id and operand "a;b" with its quotes.
    while (*text != '\0' && (quoted || *text != ';')) {
        if (*text == '"') quoted = !quoted;
        operand += *text++;
    }
    while (!operand.empty() && (operand.back() == ' ' || operand.back() == '\t'))
        operand.pop_back();
    // Consumes the terminating semicolon, so the next call starts after it.
    if (*text == ';') ++text;
    return text;
}

const char* epd_fen_fields(const char* line, std::string& out) {
    out.clear();
    const char* p = line;
    for (int field = 0; field < 4; ++field) {
        while (*p == ' ' || *p == '\t') ++p;
        // Fewer than four fields gives null; the fields are joined with single spaces.
        if (*p == '\0') return nullptr;
        if (field > 0) out += ' ';
        while (*p != '\0' && *p != ' ' && *p != '\t') out += *p++;
    }
    return p;
}

void run_test_suite(const char* file_name) {
    std::FILE* script = open_file_or_report(file_name, "r");
    if (script == nullptr) return;
    SuiteRun run;
    if (!open_result_files(run)) {
        close_result_files(run);
        std::fclose(script);
        return;
    }
    std::string lines[3];
    // A longer line arrives from fgets in several pieces, and each piece is read as a line of its
    // own.
    char buffer[401];
    while (std::fgets(buffer, sizeof buffer, script) != nullptr) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // Empty lines and lines starting with ';' are skipped.
        if (line.empty() || line[0] == ';') continue;
        const char* text = line.c_str();
        if (str_starts_with(text, "setboard") || str_starts_with(text, "svfe")) {
            // 8 and 4 are the lengths of "setboard" and "svfe"; the same pattern gives the offsets
            // for title/echo and solution/srch.
            const char* fen = text + (str_starts_with(text, "setboard") ? 8 : 4);
            lines[0] = line;
            // The result is not checked: after a refused FEN, the next solution line tests the
            // position already set up.
            set_position(skip_blanks(fen));
        } else if (str_starts_with(text, "title") || str_starts_with(text, "echo")) {
            print(kLevelSuiteDetail, "%s\n", text);
            run.title = skip_blanks(text + (str_starts_with(text, "title") ? 5 : 4));
        } else if (str_starts_with(text, "noop")) {
            print(kLevelSuiteDetail, "%s\n", text);
        } else if (str_starts_with(text, "solution") || str_starts_with(text, "srch")) {
            lines[1] = line;
            // lines[2] is always "srch", so each position is filed as its setboard, solution and
            // srch lines.
            lines[2] = "srch";
            print(kLevelSuiteDetail, "solution ");
            add_solutions(text + (str_starts_with(text, "solution") ? 8 : 4));
            print(kLevelSuiteDetail, "\n");
            // A solution or srch line starts the search, so it must follow the position's setboard
            // line.
            test_position(run, lines);
        } else if (str_starts_with(text, "quit")) {
            break;
        }
    }
    std::fclose(script);
    print_summary(run, file_name);
    close_result_files(run);
    test_state.solutions.clear();
}

void run_epd_suite(const char* file_name) {
    std::FILE* file = open_file_or_report(file_name, "r");
    if (file == nullptr) return;
    SuiteRun run;
    run.epd_suite = true;
    if (!open_result_files(run)) {
        close_result_files(run);
        std::fclose(file);
        return;
    }
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty()) continue;
        std::string fen;
        const char* ops = epd_fen_fields(line.c_str(), fen);
        if (ops == nullptr || !set_position(fen.c_str())) {
            print(kLevelSuiteDetail, "No FEN found\n");
            continue;
        }
        std::string opcode;
        std::string operand;
        std::string id;
        std::string solutions;
        bool avoid = false;
        while ((ops = epd_next_operation(ops, opcode, operand)) != nullptr) {
            // When several bm or am operations appear, the last one wins.
            if (opcode == "id") {
                id = operand;
                if (id.size() >= 2 && id.front() == '"' && id.back() == '"')
                    id = id.substr(1, id.size() - 2);
            } else if (opcode == "bm" || opcode == "am") {
                solutions = operand;
                avoid = opcode == "am";
            }
        }
        run.title = id;
        test_state.solutions.clear();
        print(kLevelSuiteDetail, "solution ");
        add_solutions(solutions.c_str());
        print(kLevelSuiteDetail, "\n");
        // Set after add_solutions, so the opcode decides avoid even if a listed move ends in '?'.
        test_state.avoid = avoid;
        if (test_state.solutions.empty()) print(kLevelSuiteDetail, "no solutions\n");
        // Rebuilt in script form, with '?' appended for am, so that reading the filed lines back
        // through add_solutions sets avoid again.
        std::string lines[3] = {"title " + id, "setboard " + fen,
                                "solution " + solutions + (avoid ? "?" : "")};
        test_position(run, lines, line);
    }
    std::fclose(file);
    print_summary(run, file_name);
    close_result_files(run);
    test_state.solutions.clear();
}

int cmd_test(const char* arg) {
    run_test_suite(skip_blanks(arg));
    return 0;
}

int cmd_epdtest(const char* arg) {
    run_epd_suite(skip_blanks(arg));
    return 0;
}

}  // namespace vlek
