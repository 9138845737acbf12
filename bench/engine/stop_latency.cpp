// Measures how fast the engine answers "stop": starts searches with
// "go infinite" and "go ponder", sends "stop" after a while, and times the
// "bestmove" answer. Prints the smallest, middle and largest latency.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "vlek_process.h"

namespace {

using vlek_test::VlekProcess;

// Milliseconds on the steady clock, so a wall-clock change during a run cannot skew a latency; the
// epoch is arbitrary, so only differences between two calls mean anything.
double now_ms() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

// One measured search: the position command, the go command that starts it, and how long it runs
// before "stop" is sent.
struct Trial {
    const char* position;
    const char* go;
    int wait_ms;
};

}  // namespace

int main(int argc, char** argv) {
    // The engine to test is the first argument if one is given, otherwise the build-time default.
    const std::string executable = argc > 1 ? argv[1] : VLEK_EXECUTABLE;
    const Trial trials[] = {
        {"position startpos", "go infinite", 300},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5", "go infinite", 1000},
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         "go infinite", 2000},
        {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "go infinite", 1500},
        {"position startpos moves d2d4 d7d5", "go ponder wtime 60000 btime 60000", 700},
        {"position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
         "go infinite", 3000},
    };
    VlekProcess engine(executable);
    engine.send("uci");
    engine.read_until("uciok", 30);
    engine.send("setoption name Hash value 64");
    // The isready/readyok round trip makes sure the Hash option is taken before the first search
    // starts.
    engine.send("isready");
    engine.read_until("readyok", 30);
    std::vector<double> latencies;
    for (int round = 0; round < 3; ++round) {
        for (const Trial& t : trials) {
            engine.send(t.position);
            engine.send(t.go);
            // The wait grows by 97 ms each round, so the first trial runs 300, 397 and 494 ms in
            // rounds 0, 1 and 2.
            std::this_thread::sleep_for(std::chrono::milliseconds(t.wait_ms + 97 * round));
            // The clock is read just before "stop" is sent, so the latency covers sending it until
            // read_until has seen "bestmove".
            const double sent = now_ms();
            engine.send("stop");
            bool found = false;
            engine.read_until("bestmove", 30, &found);
            const double latency = now_ms() - sent;
            // A missing bestmove ends the run with status 1 before any summary, so the summary
            // only ever covers complete rounds.
            if (!found) {
                std::printf("no bestmove after stop (%s / %s)\n", t.position, t.go);
                return 1;
            }
            latencies.push_back(latency);
            std::printf("%-70.70s %-34s stop -> bestmove %7.2f ms\n", t.position, t.go, latency);
        }
    }
    engine.send("quit");
    engine.finish(30);
    // With 3 rounds of 6 trials there are 18 latencies; the median is latencies[9], the upper of
    // the two middle values.
    std::sort(latencies.begin(), latencies.end());
    std::printf("stop latency over %zu searches: min %.2f ms, median %.2f ms, max %.2f ms\n",
                latencies.size(), latencies.front(), latencies[latencies.size() / 2],
                latencies.back());
    return 0;
}
