// The thinking output of the root search in its console, xboard and ICS
// forms; the UCI form is built by the UCI layer.
#include "engine/protocol/thinking_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/eval/evaluate.h"
#include "engine/protocol/command_parse.h"
#include "engine/protocol/command_reader.h"
#include "engine/protocol/format_time.h"
#include "engine/protocol/uci.h"
#include "engine/search/root_search.h"
#include "engine/search/search_board.h"
#include "engine/search/tablebase.h"

namespace vlek {

// Read by print_thinking and the option commands below: the noise node threshold, the PV length
// limits and eml_mode.
ThinkingSettings thinking;

namespace {

// Size of the principal-variation text buffer; the length limits apply below it.
constexpr int kPvTextSize = 9800;
// Width of one piece of a wrapped console PV and the indent of the following lines.
constexpr int kConsolePvPiece = 48;
constexpr int kConsoleIndent = 31;
// Most entries the console exclusion list handles.
constexpr int kMaxListed = 300;
// Scores above this are always reported (a mate is near).
constexpr int kAlwaysReportScore = 29900;

// Builds the PV text of the line (the line may be continued in place from the table).
void build_pv_text(const std::uint16_t* pv, char* buffer) {
    std::uint16_t line[kPvLength];
    copy_line(line, pv);
    int result = 0;
    buffer[0] = '\0';
    // A line whose first entry has every end-mask bit set is empty: the buffer stays "" and no
    // text is built.
    if ((line[0] & kPvEndMask) == kPvEndMask) return;
    pv_to_text(line, buffer, 1, result);
}

// Prints the console head and the wrapped PV.
void print_console_report(int level, const char* pv_text, int score, int depth, double seconds,
                          const char* mark) {
    char time_text[32];
    char score_text[32];
    format_time(seconds, time_text);
    score_text_pgn(score, score_text);
    print(level, "%10lu %7s%7s%3d%s ", static_cast<unsigned long>(search_stats.nodes), time_text,
          score_text, depth, mark);
    std::string rest(pv_text);
    for (;;) {
        if (static_cast<int>(rest.size()) <= kConsolePvPiece) {
            print(level, "%s", rest.c_str());
            break;
        }
        // Cuts at the last space at or before index 48; a PV of 60 characters with that space at
        // index 44 prints 44 characters, then a new line indented by 31 spaces, then the remaining
        // text with its leading spaces stripped.
        std::size_t cut = rest.rfind(' ', kConsolePvPiece);
        // Without the cut == 0 case, a space at index 0 would print nothing and leave rest
        // unchanged, so the loop would never end.
        if (cut == std::string::npos || cut == 0) cut = kConsolePvPiece;
        print(level, "%s", rest.substr(0, cut).c_str());
        print(level, "\n%*s", kConsoleIndent, "");
        rest = rest.substr(cut);
        while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    }
    print(level, "\n");
}

// Prints the statistics lines that close a final console report.
void print_final_statistics(int level, double seconds) {
    const std::uint64_t nodes = search_stats.nodes;
    // Both counts must be non-zero, because they divide the leaf and capture percentages.
    if (move_gen.moves_generated != 0 && nodes != 0) {
        const double leaves =
            100.0 * static_cast<double>(search_stats.qnodes) / static_cast<double>(nodes);
        const double speed =
            seconds > 0.0 ? static_cast<double>(nodes) / seconds : static_cast<double>(nodes) * 1e6;
        print(level, "%lu Nodes, %.2f%% Leavenodes, %.0f Nodes/sec\n",
              static_cast<unsigned long>(nodes), leaves, speed);
        const double full = eval_state.eval_call_count != 0
                                ? 100.0 * static_cast<double>(eval_state.full_eval_count) /
                                      static_cast<double>(eval_state.eval_call_count)
                                : 0.0;
        const double captures = 100.0 * static_cast<double>(move_gen.captures_generated) /
                                static_cast<double>(move_gen.moves_generated);
        print(level, "%lu eval, %.2f%% score, %lu genmoves, %.2f%% captures ",
              static_cast<unsigned long>(eval_state.eval_call_count), full,
              static_cast<unsigned long>(move_gen.moves_generated), captures);
        print(level, "le %d/%d\n", search_stats.max_ply, iteration_depth);
        print(level, "ext: pawn %lu, rcp %lu, chk %lu, repchk %lu, null %lu, prune %lu\n",
              static_cast<unsigned long>(search_stats.ext_pawn7),
              static_cast<unsigned long>(search_stats.ext_recapture),
              static_cast<unsigned long>(search_stats.ext_check),
              static_cast<unsigned long>(search_stats.ext_repcheck),
              static_cast<unsigned long>(search_stats.ext_threat),
              static_cast<unsigned long>(search_stats.pruned));
        print_hash_stats(level);
    }
    // This tablebase line is printed even when the block above is skipped.
    print(level, "egtb probes %lu, found %lu max_depth %d\n", static_cast<unsigned long>(tb_probes),
          static_cast<unsigned long>(tb_hits), search_stats.max_ply);
}

}  // namespace

void print_thinking(const std::uint16_t* pv, int score, int depth, double seconds, const char* mark,
                    int kind) {
    // Under UCI the whole report is built by the UCI layer, and nothing below runs.
    if (driver.uci_mode != 0) {
        print_uci_thinking(pv, score, depth, seconds, mark, kind);
        return;
    }
    static char text[kPvTextSize + 64];
    const bool analysing = engine_state == engine_analysing;
    // With noise 5000, a report at 3000 nodes is due only when the score exceeds 29900; under
    // xboard, analysis reports anyway.
    const bool report_due = search_stats.nodes >= thinking.noise || score > kAlwaysReportScore;
    int console_level = kLevelThinking;
    if (driver.xboard_mode != 0) {
        if (report_due || analysing) {
            build_pv_text(pv, text);
            // A limit from 0 up to kPvTextSize - 1 cuts a longer PV to that many characters; a
            // negative or larger limit, or fritz_mode, leaves it whole.
            if (fritz_mode == 0 &&
                thinking.max_PV_WB<kPvTextSize&& static_cast<int>(std::strlen(text))> thinking
                    .max_PV_WB &&
                thinking.max_PV_WB >= 0)
                text[thinking.max_PV_WB] = '\0';
            // Seconds are sent to xboard as truncated centiseconds: 1.237 s gives 123.
            const long centis = static_cast<long>(seconds * 100);
            // The mark is sent only when gui_type and fritz_mode are both 0.
            if (gui_type == 0 && fritz_mode == 0)
                print(kLevelThinking, "%d %d %ld %lu %s %s\n", depth, score, centis,
                      static_cast<unsigned long>(search_stats.nodes), mark, text);
            else
                print(kLevelThinking, "%d %d %ld %lu %s\n", depth, score, centis,
                      static_cast<unsigned long>(search_stats.nodes), text);
        }
        // Under xboard an intermediate report (kind 0) ends here. A final one goes on to the
        // console form on channel 2, which init_output_channels turns off.
        if (kind == 0) return;
        console_level = kLevelThinkingConsole;
    }
    if (kind == 0 && !report_due) return;
    // The text is rebuilt because the xboard branch may have cut it short.
    build_pv_text(pv, text);
    if (driver.xboard_mode != 0 && driver.ics_mode != 0 && kind == 2 &&
        !driver.whisper_word.empty()) {
        double speed = seconds > 0.0 ? static_cast<double>(search_stats.nodes) / seconds : 0.0;
        const char* unit = "Nps";
        // At 10000 nodes per second or more the speed is given in thousands: 250000 shows as 250
        // kNps.
        if (speed >= 10000) {
            speed /= 1000;
            unit = "kNps";
        }
        std::string cut(text);
        if (thinking.max_PV_tellics >= 0 &&
            thinking.max_PV_tellics<kPvTextSize&& static_cast<int>(cut.size())> thinking
                .max_PV_tellics)
            cut.resize(static_cast<std::size_t>(thinking.max_PV_tellics));
        // Three decimals below 9.9995 s, because 9.9996 would print as 10.000; so 5.2 s gives
        // 5.200, 42 s gives 42.00 and 120 s gives 120.0.
        const int decimals = seconds < 9.9995 ? 3 : seconds < 99.995 ? 2 : 1;
        char score_text[32];
        score_text_pgn(score, score_text);
        if (tb_probes != 0)
            print(kLevelNormal,
                  "tellics %s time: %.*f %s: %lu TB probes: %lu/%lu score: %s depth: %d%s PV: %s\n",
                  driver.whisper_word.c_str(), decimals, seconds, unit,
                  static_cast<unsigned long>(speed), static_cast<unsigned long>(tb_probes),
                  static_cast<unsigned long>(tb_hits), score_text, depth, mark, cut.c_str());
        else
            print(kLevelNormal, "tellics %s time: %.*f %s: %lu score: %s depth: %d%s PV: %s\n",
                  driver.whisper_word.c_str(), decimals, seconds, unit,
                  static_cast<unsigned long>(speed), score_text, depth, mark, cut.c_str());
        // The moves to mate are (30001 - score) / 2: a score of 29997 announces "Mate in 2".
        if (score > kMateBound && driver.announce_mate_flag != 0)
            print(kLevelNormal, "tellics %s Mate in %d\n", driver.announce_mate_word.c_str(),
                  (30001 - score) / 2);
    }
    print_console_report(console_level, text, score, depth, seconds, mark);
    // Only final reports (kind other than 0) add the statistics lines.
    if (kind != 0) print_final_statistics(console_level, seconds);
}

// n counts from 1 over the entries whose score is above -kMateScore, matching the numbers
// format_root_move_entry shows; with scores 10, -kMateScore, 5 and n = 2 it returns index 2, and
// -1 when n is past the last one.
int nth_valid_root_move(const root_move_entry* list, const bool* marks, int count, int n) {
    (void)marks;
    int k = 0;
    // Limited to 300 entries, the size of the marks array in show_root_moves.
    for (int i = 0; i < count && i < kMaxListed; ++i) {
        if (list[i].score <= -kMateScore) continue;
        if (++k == n) return i;
    }
    return -1;
}

void format_root_move_entry(const root_move_entry* list, const bool* marks, int count) {
    int k = 0;
    for (int i = 0; i < count && i < kMaxListed; ++i) {
        if (list[i].score <= -kMateScore) continue;
        ++k;
        // Six entries per row, 'd' for a marked move and 'e' for an unmarked one. This listing
        // goes straight to stdout, so it is neither logged nor given the "# " prefix.
        if (k > 1 && (k - 1) % 6 == 0) std::fputs("\n", stdout);
        std::printf("%3d%c:%7s ", k, marks[i] ? 'd' : 'e', list[i].san);
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

void show_root_moves(root_move_entry* list, int count) {
    bool marks[kMaxListed] = {};
    char line[256];
    for (;;) {
        format_root_move_entry(list, marks, count);
        // Ends at the end of input, at a line starting with q or Q, or at an empty line.
        if (read_input_line("", line, sizeof line) == nullptr) break;
        if (line[0] == 'q' || line[0] == 'Q' || line[0] == '\0' || line[0] == '\n' ||
            line[0] == '\r')
            break;
        const int n = std::atoi(line);
        // n is checked against count rather than the number of entries shown; a number past the
        // shown ones gives -1 and is ignored.
        if (n >= 1 && n <= count) {
            const int i = nth_valid_root_move(list, marks, count, n);
            if (i >= 0) marks[i] = !marks[i];
        }
    }
    // Marked moves get -kMateScore, which the two listing functions skip.
    for (int i = 0; i < count && i < kMaxListed; ++i)
        if (marks[i]) list[i].score = -kMateScore;
}

int cmd_noise(const char* argument) {
    const int n = parse_count_decimal(argument);
    // A negative count becomes 0, so every report is due.
    thinking.noise = n < 0 ? 0 : static_cast<std::uint64_t>(n);
    print(kLevelNormal, "noise=%lu\n", static_cast<unsigned long>(thinking.noise));
    return 0;
}

// A negative value, or one of kPvTextSize or more, leaves the xboard PV uncut (see
// print_thinking).
int cmd_max_PV_WB(const char* argument) {
    return set_int_option("max_PV_WB", thinking.max_PV_WB, argument);
}

// The same rule applies to the tellics PV: a negative value, or one of kPvTextSize or more, means
// no cut.
int cmd_max_PV_tellics(const char* argument) {
    return set_int_option("max_PV_tellics", thinking.max_PV_tellics, argument);
}

int cmd_space_in_PV(const char* argument) {
    return set_int_option("space_in_PV", space_in_PV, argument);
}

int cmd_move_number_in_PV(const char* argument) {
    return set_int_option("move_number_in_PV", move_number_in_PV, argument);
}

int cmd_eml_mode(const char* argument) {
    return set_int_option("eml_mode", thinking.eml_mode, argument);
}

}  // namespace vlek
