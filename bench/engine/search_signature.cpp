// The engine's bench signature: fixed positions searched to a fixed depth
// with a fixed hash in one process, printing "Nodes searched: N" and the
// speed, beside Debian's stockfish (one thread) on the same positions.
// Vlek runs with its opening book and position learning off, so that every
// position is searched (a book move has no node count) and the count does
// not depend on the book beside the engine or on what earlier runs learned.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_signature_positions.h"
#include "vlek_process.h"

namespace {

using vlek_test::VlekProcess;

using Position = vlek_test::SignaturePosition;
constexpr const auto& kPositions = vlek_test::kSignaturePositions;

struct Total {
    unsigned long long nodes = 0;
    double seconds = 0;
};

double now_seconds() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Searches every position in one engine process with `go_command` (or
// the position's fixed depth when it is empty); nodes from the last info
// line that has them, time from "go" to "bestmove".
Total run(const std::string& executable, bool stockfish, const std::string& go_command) {
    Total total;
    VlekProcess engine(executable);
    engine.send("uci");
    engine.read_until("uciok", 30);
    if (stockfish) {
        engine.send("setoption name Threads value 1");
    } else {
        engine.send("setoption name OwnBook value false");
        engine.send("setoption name Position Learning value false");
    }
    engine.send("setoption name Hash value 16");
    engine.send("isready");
    engine.read_until("readyok", 30);
    for (const Position& p : kPositions) {
        if (stockfish)
            engine.send("ucinewgame");
        else
            engine.send("setoption name Clear Hash");
        engine.send(std::string("position fen ") + p.fen);
        engine.send("isready");
        engine.read_until("readyok", 30);
        const double start = now_seconds();
        engine.send(go_command.empty() ? "go depth " + std::to_string(p.depth) : go_command);
        bool found = false;
        const auto lines = engine.read_until("bestmove", 600, &found);
        total.seconds += now_seconds() - start;
        std::string nodes;
        for (auto it = lines.rbegin(); it != lines.rend() && nodes.empty(); ++it)
            if (it->rfind("info", 0) == 0) nodes = vlek_test::word_after(*it, "nodes");
        total.nodes += std::strtoull(nodes.c_str(), nullptr, 10);
        if (!stockfish && go_command.empty())
            std::printf("  %-72.72s depth %2d nodes %12s %s\n", p.fen, p.depth, nodes.c_str(),
                        vlek_test::last_line_with(lines, "bestmove").c_str());
    }
    engine.send("quit");
    engine.finish(30);
    return total;
}

void report(const char* name, const Total& t) {
    std::printf("%s\n", name);
    std::printf("Nodes searched: %llu\n", t.nodes);
    std::printf("Nodes/second  : %.0f\n",
                t.seconds > 0 ? static_cast<double>(t.nodes) / t.seconds : 0.0);
    std::printf("Time (s)      : %.3f\n", t.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string vlek = argc > 1 ? argv[1] : VLEK_EXECUTABLE;
    const std::string stockfish = argc > 2 ? argv[2] : STOCKFISH_EXECUTABLE;
    const Total own = run(vlek, false, "");
    report("vlek signature (hash 16 MB, fixed depths)", own);
    if (stockfish.empty() || stockfish.find("NOTFOUND") != std::string::npos) {
        std::printf("stockfish not found\n");
        return 0;
    }
    const Total sf_depth = run(stockfish, true, "");
    report("stockfish (1 thread, hash 16 MB, same depths)", sf_depth);
    // Speed on equal terms: one second per position for both engines.
    const Total timed_own = run(vlek, false, "go movetime 1000");
    report("vlek (1 s per position)", timed_own);
    const Total sf = run(stockfish, true, "go movetime 1000");
    report("stockfish (1 thread, 1 s per position)", sf);
    if (sf.seconds > 0 && timed_own.seconds > 0 && sf.nodes > 0)
        std::printf("speed ratio vlek/stockfish (nodes per second, 1 s searches): %.3f\n",
                    (static_cast<double>(timed_own.nodes) / timed_own.seconds) /
                        (static_cast<double>(sf.nodes) / sf.seconds));
    return 0;
}
