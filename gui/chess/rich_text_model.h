// A text with colour and bold runs: the model of the move-text view. Positions
// count characters (bytes of the Windows-1252 text); a CR LF counts as two.
#pragma once

#include "chess/game_options.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::chess {

struct TextRun {
    std::string text;
    bool bold = false;
    Colour colour = 0;

    bool operator==(const TextRun&) const = default;
};

class RichTextModel {
public:
    // Appends text at the end in one colour and weight.
    void append(std::string_view text, bool bold, Colour colour);
    // Inserts text at the 0-based position (clamped to the text); nothing is replaced.
    void insert(std::string_view text, int position, bool bold, Colour colour);
    // Deletes length characters from the 0-based position (clamped to the text).
    void erase(int position, int length);
    void clear() { runs_.clear(); }

    // The whole text without formatting.
    std::string plain() const;
    int length() const;
    // Runs of equal formatting, adjacent equal runs merged.
    const std::vector<TextRun>& runs() const { return runs_; }

private:
    // Splits the run that holds position so that a run starts there; returns its index.
    std::size_t split_at(int position);
    void merge();

    std::vector<TextRun> runs_;
};

}  // namespace korvane::chess
