#include "chess/san_match.h"

#include "chess/board.h"
#include "chess/check.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/notation.h"

#include <algorithm>

namespace korvane::chess {

namespace {

constexpr int highest_storable_index = 127;
constexpr std::uint8_t variation_start = 255;
constexpr std::uint8_t variation_end = 128;
constexpr std::uint8_t comment_bit = 128;

bool ends_with(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string_view last_two(std::string_view s) { return s.size() >= 2 ? s.substr(s.size() - 2) : s; }

// True when the entry with long text long_text fits the token.
bool entry_fits(std::string_view token, std::string_view long_text)
{
    std::string L(long_text);
    std::string S = to_short_notation(long_text);
    if (S.size() > 7 && ends_with(S, "e.p.")) {
        S.resize(S.size() - 4);
        L.resize(L.size() - 4);
    }
    if (token == L || token == S) return true;
    const bool castling_token = token.substr(0, 2) == "O-";
    if (!castling_token && token.size() >= 2 && L.size() >= 3) {
        const bool same_end = last_two(token) == last_two(L);
        if (same_end && L.substr(1, 2) == token.substr(0, 2)) return true;
        if (same_end && L.substr(0, 2) == token.substr(0, 2)) return true;
    }
    if (token.empty() || L.size() < 3) return false;
    if (token.size() > 2 && !castling_token && token.find('=') == std::string_view::npos) {
        return token[0] == L[0] && token[1] == L[2] && last_two(token) == last_two(L);
    }
    return token[0] == L[0] && L[2] == 'x' && token.size() >= 3 && L.size() >= 5 && token.substr(1, 2) == L.substr(3, 2) &&
           token.back() == L.back();
}

// Conversion state of one game.
class Encoder {
public:
    Encoder(GameState& g, const std::vector<std::string>& tokens, std::vector<bool>& flags)
        : g_(g), tokens_(tokens), flags_(flags)
    {
        flags_.resize(tokens_.size(), false);
    }

    EncodeResult run();

private:
    std::string_view token(std::size_t k) const
    {
        return k < tokens_.size() ? std::string_view(tokens_[k]) : std::string_view();
    }
    bool next_opens(std::size_t k) const { return token(k + 1) == "("; }
    bool write(std::uint8_t byte);
    // Handles the move token k; false when it fits no legal move (reason in error_).
    bool play_move(std::size_t k);
    // Passes over the rest of the innermost variation from token k; returns the index of its ")" or tokens_.size().
    std::size_t skip_variation(std::size_t k);
    bool close_variation(std::size_t k);
    EncodeResult stop(const std::string& message);

    GameState& g_;
    const std::vector<std::string>& tokens_;
    std::vector<bool>& flags_;
    int out_ = 0;
    int depth_ = 0;
    int main_plies_ = 0;
    bool overflow_ = false;
    std::string error_;
};

bool Encoder::write(std::uint8_t byte)
{
    if (out_ >= stream_size) {
        overflow_ = true;
        return false;
    }
    g_.move_bytes[static_cast<std::size_t>(out_++)] = byte;
    return true;
}

bool Encoder::play_move(std::size_t k)
{
    std::string tok(token(k));
    if (ends_with(tok, "+")) tok.pop_back();
    if (ends_with(tok, "#")) tok.pop_back();
    Position& pos = g_.level();
    const bool white = pos.white_to_move;
    if (pos.at(3, 7) == white_king) {
        if (tok == "e1-g1" || tok == "e1g1") tok = "O-O";
        if (tok == "e1-c1" || tok == "e1c1") tok = "O-O-O";
    }
    if (pos.at(10, 7) == black_king) {
        if (tok == "e8-g8" || tok == "e8g8") tok = "O-O";
        if (tok == "e8-c8" || tok == "e8c8") tok = "O-O-O";
    }
    const std::optional<int> generated = generate_moves(g_, 128, white);
    const int n = generated.value_or(g_.move_list.count());
    LegalFlags legal{};
    for (int i = 1; i <= n; ++i) legal[static_cast<std::size_t>(i)] = is_legal_move(pos, g_.move_list[i], white);

    int m = n + 1;
    bool null_move = false;
    if (tok == "--") {
        if (n >= 1) {
            m = 0;
            null_move = true;
        }
    } else {
        m = find_san_move(tok, n, legal, g_.move_list);
        const std::string_view t(tok);
        if (m > n && t.size() > 2) m = find_san_move(concat({t.substr(0, 1), "x", t.substr(1)}), n, legal, g_.move_list);
        if (m > n && t.size() > 2) m = find_san_move(concat({t.substr(0, 2), "=", t.substr(2)}), n, legal, g_.move_list);
    }
    if (!null_move && m > n) {
        error_ = concat({"no legal move fits \"", token(k), "\""});
        return false;
    }
    if (m > highest_storable_index) {
        error_ = too_many_moves_message;
        return false;
    }
    std::uint8_t byte = static_cast<std::uint8_t>(m);
    // The comment bit would turn index 0 or 127 into a variation marker.
    if (flags_[k] && m != 0 && m != highest_storable_index) {
        byte = static_cast<std::uint8_t>(byte | comment_bit);
        flags_[k] = false;
    }
    const std::string move(null_move ? std::string_view("--") : g_.move_list[m]);
    if (next_opens(k)) {
        if (stash_position(g_)) {
            error_ = variations_too_deep_message;
            return false;
        }
    }
    if (!write(byte)) return false;
    (void)make_move(g_, move);
    g_.level().white_to_move = !g_.level().white_to_move;
    ++g_.level().level_ply;
    if (depth_ == 0) ++main_plies_;
    return true;
}

std::size_t Encoder::skip_variation(std::size_t k)
{
    int nested = 0;
    for (; k < tokens_.size(); ++k) {
        if (tokens_[k] == "(") {
            ++nested;
        } else if (tokens_[k] == ")") {
            if (nested == 0) return k;
            --nested;
        }
    }
    return k;
}

bool Encoder::close_variation(std::size_t k)
{
    --depth_;
    if (!write(variation_end)) return false;
    if (token(k + 1) != "(") leave_variation_level(g_);
    return true;
}

EncodeResult Encoder::stop(const std::string& message)
{
    EncodeResult r;
    r.complete = false;
    r.move_count = (main_plies_ + 1) / 2;
    r.error = message;
    g_.ply_count = std::min(out_, stream_size);
    return r;
}

EncodeResult Encoder::run()
{
    g_.level().level_ply = 0;
    std::string dropped;
    for (std::size_t k = 0; k < tokens_.size(); ++k) {
        const std::string_view tok = token(k);
        bool ok = true;
        if (tok == "(") {
            // A variation needs a move before it on its line.
            const std::string_view before = k == 0 ? std::string_view() : token(k - 1);
            if (before.empty() || before == "(") {
                ok = false;
                error_ = "a variation does not follow a move";
            } else if (before != ")" && g_.board_level > max_level - 2) {
                ok = false;
                error_ = variations_too_deep_message;
            } else {
                ++depth_;
                if (!write(variation_start)) return stop(game_too_long_message);
                if (before != ")") (void)enter_variation_level(g_);
                recall_stashed_position(g_);
            }
        } else if (tok == ")") {
            if (depth_ == 0) continue;  // a stray closing bracket
            if (!close_variation(k)) return stop(game_too_long_message);
        } else {
            ok = play_move(k);
            if (!ok && overflow_) return stop(game_too_long_message);
        }
        if (ok) continue;
        if (depth_ == 0) {
            if (error_ == too_many_moves_message || error_ == variations_too_deep_message) {
                g_.services().message_box(error_);
                return stop(error_);
            }
            g_.services().message_box(main_line_error_message);
            return stop(concat({main_line_error_message, ": ", error_}));
        }
        // A bad move inside a variation: drop the rest of the innermost variation.
        if (g_.options.stop_on_errors) g_.services().message_box(variation_error_message);
        dropped = concat({variation_error_message, ": ", error_});
        k = skip_variation(k);
        if (k >= tokens_.size()) break;
        if (!close_variation(k)) return stop(game_too_long_message);
    }
    // Close what the tokens left open, so that every 255 has its 128.
    while (depth_ > 0) {
        if (!close_variation(tokens_.size())) return stop(game_too_long_message);
    }
    g_.ply_count = out_;
    EncodeResult r;
    r.move_count = (main_plies_ + 1) / 2;
    r.error = dropped;
    return r;
}

}  // namespace

int find_san_move(std::string_view token, int n, const LegalFlags& legal, const MoveList& list)
{
    for (int i = 1; i <= n && i <= max_list_moves; ++i) {
        if (!legal[static_cast<std::size_t>(i)]) continue;
        if (entry_fits(token, list[i])) return i;
    }
    return n + 1;
}

EncodeResult encode_san_moves(GameState& g, const std::vector<std::string>& tokens, std::vector<bool>& comment_flags)
{
    Encoder encoder(g, tokens, comment_flags);
    return encoder.run();
}

}  // namespace korvane::chess
