// Names for the cases of a parameterised test. Without them gtest lists a
// case by its index and prints its value as a byte dump; with them CTest
// lists, and a failure names, the case itself, the same from run to run.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::testing {

// The label as a gtest name: ASCII letters and digits stay, every other
// character (blank, punctuation, byte above ASCII) becomes its own '_', so
// labels that differ only in their punctuation stay apart ("C 5" is C_5,
// "C -5" is C__5); an empty label is "empty".
inline std::string case_name(std::string_view label) {
    if (label.empty()) return "empty";
    std::string name;
    name.reserve(label.size());
    for (const char c : label) {
        const bool letter_or_digit =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        name += letter_or_digit ? c : '_';
    }
    return name;
}

// The name generator for a table whose cases carry a `name` label.
struct NamedCase {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return case_name(info.param.name);
    }
};

// The name generator for a table whose cases have no label of their own:
// label(case) makes one from the case's fields. A case whose name an
// earlier case of the table already has gets its index added, so the names
// stay unique. The table must outlive the test registration (a static one).
template <class Table, class Label>
auto names_from_fields(const Table& table, Label label) {
    return [&table, label](const auto& info) {
        const std::string name = case_name(label(info.param));
        for (std::size_t k = 0; k < info.index; ++k) {
            if (case_name(label(table[k])) == name) return name + "_" + std::to_string(info.index);
        }
        return name;
    };
}

}  // namespace korvane::testing
