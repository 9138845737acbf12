// Runs the built vlek binary with a given standard input in a fresh folder
// and returns what it printed.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vlek_test {

namespace fs = std::filesystem;

// A private working folder for one run of the engine.
class VlekRun {
  public:
    VlekRun() {
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("vlek_run_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~VlekRun() { fs::remove_all(dir_); }
    VlekRun(const VlekRun&) = delete;
    VlekRun& operator=(const VlekRun&) = delete;

    const fs::path& dir() const { return dir_; }

    // Writes a file into the working folder.
    void write_file(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Reads a file of the working folder ("" when it is missing).
    std::string read_file(const std::string& name) const {
        std::string text;
        std::FILE* file = std::fopen((dir_ / name).c_str(), "rb");
        if (file == nullptr) return text;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
        return text;
    }

    // Runs vlek with `arguments` (already shell-quoted) and `input` on
    // standard input; returns standard output and sets `exit_status`.
    std::string run(const std::string& input, const std::string& arguments = "") {
        write_file("stdin.txt", input);
        const std::string command = "cd '" + dir_.string() + "' && '" VLEK_EXECUTABLE "' " +
                                    arguments + " < stdin.txt 2>stderr.txt";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return "";
        std::string output;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        const int status = ::pclose(pipe);
        exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return output;
    }

    int exit_status = -1;

  private:
    fs::path dir_;
};

// Number of times `needle` occurs in `text`.
inline int count_of(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

}  // namespace vlek_test
