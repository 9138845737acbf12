// Entry point of the vlek chess engine.
#include "engine/protocol/driver.h"

#include <csignal>

int main(int argc, char** argv)
{
    // xboard interrupts the engine with SIGINT; a closed pipe must not kill it either.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    return vlek::vlek_main(argc, argv);
}
