// Deterministic mutation of test inputs: a fixed-seed generator and the
// usual damage (truncation, bit flips, overwritten runs, inserted and
// deleted bytes). The case count can be raised for a longer search with the
// environment variable KORVANE_MUTATION_SCALE (a factor, default 1).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace korvane::testing {

// The number of cases a mutation test runs: base times the scale factor.
inline int mutation_cases(int base) {
    const char* scale = std::getenv("KORVANE_MUTATION_SCALE");
    const long factor = scale != nullptr ? std::strtol(scale, nullptr, 10) : 1;
    return factor > 1 ? static_cast<int>(base * factor) : base;
}

class Mutator {
  public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    // A number in 0..n-1 (0 when n is 0).
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }
    bool chance(int percent) { return static_cast<int>(below(100)) < percent; }
    char byte() { return static_cast<char>(below(256)); }
    std::uint32_t word() { return static_cast<std::uint32_t>(random_()); }

    // Cuts the text to a random length below its size.
    void truncate(std::string& text) { text.resize(below(text.size())); }

    // Flips 1..count bits anywhere in the text.
    void flip_bits(std::string& text, int count) {
        if (text.empty()) return;
        const int n = 1 + static_cast<int>(below(static_cast<std::size_t>(count)));
        for (int i = 0; i < n; ++i) {
            text[below(text.size())] ^= static_cast<char>(1u << below(8));
        }
    }

    // Overwrites a run of up to max_run bytes with random bytes.
    void overwrite(std::string& text, std::size_t max_run) {
        if (text.empty()) return;
        const std::size_t at = below(text.size());
        const std::size_t run = 1 + below(max_run);
        for (std::size_t i = at; i < text.size() && i < at + run; ++i) text[i] = byte();
    }

    // Inserts piece at a random place.
    void insert(std::string& text, std::string_view piece) {
        text.insert(below(text.size() + 1), piece);
    }

    // Deletes a run of up to max_run bytes.
    void erase(std::string& text, std::size_t max_run) {
        if (text.empty()) return;
        const std::size_t at = below(text.size());
        text.erase(at, 1 + below(max_run));
    }

    // Replaces the byte at a random place with one of the
    // characters of alphabet.
    void replace_with(std::string& text, std::string_view alphabet) {
        if (text.empty() || alphabet.empty()) return;
        text[below(text.size())] = alphabet[below(alphabet.size())];
    }

    std::mt19937& engine() { return random_; }

  private:
    std::mt19937 random_;
};

}  // namespace korvane::testing
