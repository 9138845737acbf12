// Entry point of the vlek chess engine.
#include <csignal>

#include "engine/protocol/driver.h"

int main(int argc, char** argv) {
    // xboard interrupts the engine with SIGINT; a closed pipe must not kill it either.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    return vlek::vlek_main(argc, argv);
}
