/*
 * Holds the move text as a vector of formatted runs. Each edit first splits runs so the edit
 * position falls on a run boundary, then works on whole runs. merge afterwards drops empty runs
 * and joins neighbours of equal weight and colour.
 */
#include "chess/rich_text_model.h"

#include <algorithm>

namespace korvane::chess {

void RichTextModel::append(std::string_view text, bool bold, Colour colour)
{
    if (text.empty()) return;
    runs_.push_back({std::string(text), bold, colour});
    merge();
}

// Returns i when position is where run i starts, or runs_.size() past the end. Example: runs
// "ab","cde" at position 3 become "ab","c","de", returning 2.
std::size_t RichTextModel::split_at(int position)
{
    int start = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const int len = static_cast<int>(runs_[i].text.size());
        if (position == start) return i;
        if (position < start + len) {
            TextRun tail = runs_[i];
            tail.text = runs_[i].text.substr(static_cast<std::size_t>(position - start));
            runs_[i].text.resize(static_cast<std::size_t>(position - start));
            runs_.insert(runs_.begin() + static_cast<long>(i) + 1, tail);
            return i + 1;
        }
        start += len;
    }
    return runs_.size();
}

void RichTextModel::insert(std::string_view text, int position, bool bold, Colour colour)
{
    if (text.empty()) return;
    position = std::clamp(position, 0, length());
    const std::size_t at = split_at(position);
    runs_.insert(runs_.begin() + static_cast<long>(at), TextRun{std::string(text), bold, colour});
    merge();
}

void RichTextModel::erase(int position, int length_to_erase)
{
    const int total = length();
    position = std::clamp(position, 0, total);
    // A negative length erases nothing, and the end never passes the text.
    const int end = std::clamp(position + std::max(length_to_erase, 0), position, total);
    if (end == position) return;
    const std::size_t first = split_at(position);
    // Splitting at end after position leaves first valid, since any run inserted here lies after
    // index first.
    const std::size_t last = split_at(end);
    runs_.erase(runs_.begin() + static_cast<long>(first), runs_.begin() + static_cast<long>(last));
    merge();
}

std::string RichTextModel::plain() const
{
    std::string out;
    for (const TextRun& r : runs_) out += r.text;
    return out;
}

int RichTextModel::length() const
{
    std::size_t n = 0;
    for (const TextRun& r : runs_) n += r.text.size();
    return static_cast<int>(n);
}

void RichTextModel::merge()
{
    // Rebuilds into a new vector, so moving runs out of runs_ is harmless once runs_ is replaced.
    std::vector<TextRun> merged;
    for (TextRun& r : runs_) {
        if (r.text.empty()) continue;
        if (!merged.empty() && merged.back().bold == r.bold && merged.back().colour == r.colour) {
            merged.back().text += r.text;
        } else {
            merged.push_back(std::move(r));
        }
    }
    runs_ = std::move(merged);
}

}  // namespace korvane::chess
