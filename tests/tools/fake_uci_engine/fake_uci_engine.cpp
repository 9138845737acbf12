// A stand-in UCI engine whose answers are scripted, for the tests of
// Korvane's engine play. Usage: fake_uci_engine SCRIPT [LOG]
//
// Every line received is appended to LOG (when given). "uci" is answered
// with "id name fake" and "uciok", "isready" with "readyok", "quit" ends the
// program. Each "go" plays the next block of SCRIPT (blocks are separated
// by lines "---"; after the last block the last one is repeated). A block's
// lines are written as they are, except these directives:
//   @sleep N      wait N milliseconds (lines received meanwhile are read)
//   @wait-stop    wait until "stop" has been received during this search
//   @split N      write the following lines in pieces of N bytes, flushing
//                 after each piece (0 ends the splitting)
//   @crash        end at once by a signal
//   @silent       ignore "stop" and never answer this search
//   @cr           end the following lines with CR LF
//   @flood TEXT   write the line TEXT without end, as fast as the pipe
//                 takes it, until the program is killed
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<std::string>> blocks;
std::ofstream log_file;
std::string input_buffer;
bool stop_seen = false;
bool quit_seen = false;

void write_raw(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void handle_line(const std::string& line);

// Reads what stdin holds, waiting at most timeout_ms; handles each whole
// line. False when the input has ended.
bool pump(int timeout_ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return false;
    input_buffer.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = input_buffer.find('\n')) != std::string::npos) {
        std::string line = input_buffer.substr(0, end);
        input_buffer.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        handle_line(line);
    }
    return true;
}

void sleep_ms(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!quit_seen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return;
        if (!pump(static_cast<int>(left))) std::exit(0);
    }
}

std::size_t next_block = 0;
bool in_search = false;
std::vector<std::string> pending_lines;

void play_block() {
    if (blocks.empty()) return;
    const std::vector<std::string>& block = blocks[std::min(next_block, blocks.size() - 1)];
    ++next_block;
    stop_seen = false;
    in_search = true;
    std::size_t split = 0;
    std::string end = "\n";
    for (const std::string& line : block) {
        if (quit_seen) return;
        if (line.rfind("@sleep ", 0) == 0) {
            sleep_ms(std::stoi(line.substr(7)));
        } else if (line == "@wait-stop") {
            while (!stop_seen && !quit_seen) {
                if (!pump(1000)) std::exit(0);
            }
        } else if (line.rfind("@split ", 0) == 0) {
            split = static_cast<std::size_t>(std::stoi(line.substr(7)));
        } else if (line == "@crash") {
            ::raise(SIGKILL);
        } else if (line == "@silent") {
            while (true) {
                if (!pump(1000)) std::exit(0);
                if (quit_seen) std::exit(0);
            }
        } else if (line == "@cr") {
            end = "\r\n";
        } else if (line.rfind("@flood ", 0) == 0) {
            std::string burst;
            for (int i = 0; i < 256; ++i) burst += line.substr(7) + end;
            ::signal(SIGPIPE, SIG_DFL);
            while (true) write_raw(burst);
        } else {
            const std::string text = line + end;
            if (split == 0) {
                write_raw(text);
            } else {
                for (std::size_t i = 0; i < text.size(); i += split) {
                    write_raw(text.substr(i, split));
                    sleep_ms(2);
                }
            }
        }
    }
    in_search = false;
}

bool go_pending = false;

void handle_line(const std::string& line) {
    if (log_file.is_open()) {
        log_file << line << '\n';
        log_file.flush();
    }
    if (line == "uci") {
        write_raw("id name fake\nid author korvane tests\nuciok\n");
    } else if (line == "isready") {
        write_raw("readyok\n");
    } else if (line == "stop") {
        stop_seen = true;
    } else if (line == "quit") {
        quit_seen = true;
    } else if (line.rfind("go", 0) == 0) {
        go_pending = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fake_uci_engine SCRIPT [LOG]\n");
        return 2;
    }
    std::ifstream script(argv[1]);
    std::string line;
    blocks.emplace_back();
    while (std::getline(script, line)) {
        if (line == "---") {
            blocks.emplace_back();
        } else {
            blocks.back().push_back(line);
        }
    }
    if (argc > 2) log_file.open(argv[2], std::ios::app);
    while (!quit_seen) {
        if (go_pending) {
            go_pending = false;
            play_block();
            continue;
        }
        if (!pump(-1)) break;
    }
    return 0;
}
