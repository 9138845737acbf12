#include "chess/san_match.h"

#include "chess/board.h"
#include "chess/check.h"
#include "chess/make_move.h"
#include "chess/movegen.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>

namespace korvane::chess {

namespace {

constexpr int highest_storable_index = 127;
constexpr std::uint8_t variation_start = 255;
constexpr std::uint8_t variation_end = 128;
constexpr std::uint8_t comment_bit = 128;

// Character-wise equality: the texts compared here are a few characters
// long, so a plain loop beats a call into memcmp.
bool same_text(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

bool ends_with(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && same_text(s.substr(s.size() - tail.size()), tail);
}

std::string_view last_two(std::string_view s) { return s.size() >= 2 ? s.substr(s.size() - 2) : s; }

bool is_piece_letter(char c) { return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N'; }

// The short text of a move-list entry, as to_short_notation writes it, held
// as an optional leading character (piece letter or pawn file) followed by
// a tail of the long text, so that building it for every entry allocates
// and copies nothing.
class ShortText {
public:
    explicit ShortText(std::string_view move)
    {
        if (move.empty() || move == "--" || move == "O-O" || move == "O-O-O") {
            tail_ = move;
        } else if (is_piece_letter(move[0])) {
            // The letter, then the text from the "x" of a capture or from the to-square.
            lead_ = move[0];
            has_lead_ = true;
            tail_ = (move.size() >= 4 && move[3] == 'x') ? tail_from(move, 3) : tail_from(move, 4);
        } else if (move.size() >= 3 && move[2] == 'x') {
            lead_ = move[0];  // pawn capture: the from-file, then "x" and the rest
            has_lead_ = true;
            tail_ = tail_from(move, 2);
        } else if (move.size() > 2) {
            tail_ = tail_from(move, 3);  // pawn step: from the to-square on
        } else {
            tail_ = move;
        }
    }

    std::size_t size() const { return (has_lead_ ? 1 : 0) + tail_.size(); }
    // True when the text ends with characters of the long text (so with its last one).
    bool has_tail() const { return !tail_.empty(); }
    bool ends_with(std::string_view end) const
    {
        // Only asked of texts longer than end plus the lead, whose end lies in the tail.
        assert(tail_.size() >= end.size());
        return korvane::chess::ends_with(tail_, end);
    }
    // Drops characters from the end (fewer than the tail holds).
    void remove_suffix(std::size_t count)
    {
        assert(count <= tail_.size());
        tail_.remove_suffix(count);
    }
    bool equals(std::string_view text) const
    {
        if (text.size() != size()) return false;
        if (!has_lead_) return same_text(text, tail_);
        return text[0] == lead_ && same_text(text.substr(1), tail_);
    }

private:
    static std::string_view tail_from(std::string_view s, std::size_t index)
    {
        return index < s.size() ? s.substr(index) : std::string_view();
    }

    char lead_ = 0;
    bool has_lead_ = false;
    std::string_view tail_;
};

// What the text tests need of one token, worked out once for all entries.
struct TokenShape {
    explicit TokenShape(std::string_view t)
        : text(t), end(last_two(t)), castling(same_text(t.substr(0, 2), "O-")),
          has_equals(contains_equals(t))
    {
    }

    // A plain loop: tokens are a few characters long, shorter than a call into memchr.
    static bool contains_equals(std::string_view t)
    {
        for (const char c : t) {
            if (c == '=') return true;
        }
        return false;
    }

    std::string_view text;
    std::string_view end;  // the last two characters
    bool castling;         // begins with "O-"
    bool has_equals;
};

// True when the entry with long text long_text fits the token. Pure text
// comparison: the legality of the entry is the caller's concern.
bool entry_fits(const TokenShape& shape, std::string_view long_text)
{
    const std::string_view token = shape.text;
    // Every test below that can succeed compares the last characters of the
    // token and of L: a long text of five or more characters has a short
    // text that ends as it does, and one that does not end in "." keeps its
    // end. Most entries are ruled out here, before any text is built.
    if (long_text.size() >= 5 && long_text.back() != '.' && !token.empty() && token.back() != long_text.back()) {
        return false;
    }
    std::string_view L = long_text;
    ShortText S(long_text);
    // An en-passant entry is compared without its "e.p." (a longer short
    // text always ends inside the tail).
    if (S.size() > 7 && S.ends_with("e.p.")) {
        S.remove_suffix(4);
        L.remove_suffix(4);
    }
    // The same for every other text (a short text with a tail ends as L does).
    if (!token.empty() && !L.empty() && S.has_tail() && token.back() != L.back()) return false;
    if (same_text(token, L) || S.equals(token)) return true;
    if (!shape.castling && token.size() >= 2 && L.size() >= 3) {
        const bool same_end = same_text(shape.end, last_two(L));
        // A piece move in coordinates (g1f3 for Ng1-f3), then a pawn move in
        // coordinates or a piece move with its from-file (Ngf3).
        if (same_end && same_text(L.substr(1, 2), token.substr(0, 2))) return true;
        if (same_end && same_text(L.substr(0, 2), token.substr(0, 2))) return true;
    }
    if (token.empty() || L.size() < 3) return false;
    if (token.size() > 2 && !shape.castling && !shape.has_equals) {
        // A piece move with its from-rank (N1f3).
        return token[0] == L[0] && token[1] == L[2] && same_text(shape.end, last_two(L));
    }
    // A capture promotion written without "x" (ed8=Q for e7xd8=Q).
    return token[0] == L[0] && L[2] == 'x' && token.size() >= 3 && L.size() >= 5 &&
           same_text(token.substr(1, 2), L.substr(3, 2)) && token.back() == L.back();
}

bool is_file_char(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank_char(char c) { return c >= '1' && c <= '8'; }

// True when token is a move in standard short notation: castling, a piece
// letter with an optional from-file, from-rank and "x" before the
// to-square, or a pawn move ("e4", "exd5", "ed5") with an optional
// promotion ("=Q" or "Q"). target is then the to-square of a move without
// promotion, "" otherwise. Every entry that such a token fits is castling,
// a promotion, an en-passant capture or a plain move to target (the text
// tests of entry_fits all compare the last two characters, or the
// promotion), so the other entries need no text.
bool strict_short_notation(std::string_view token, std::string_view& target)
{
    target = {};
    if (same_text(token, "O-O") || same_text(token, "O-O-O")) return true;
    std::string_view t = token;
    bool promotion = false;
    if (t.size() >= 3 && (t.back() == 'Q' || t.back() == 'R' || t.back() == 'B' || t.back() == 'N') &&
        !is_piece_letter(t[0])) {
        t.remove_suffix(1);
        if (t.back() == '=') t.remove_suffix(1);
        promotion = true;
    }
    if (t.size() < 2 || !is_file_char(t[t.size() - 2]) || !is_rank_char(t.back())) return false;
    std::string_view head = t.substr(0, t.size() - 2);
    if (!head.empty() && is_piece_letter(head[0])) {
        if (promotion) return false;
        head.remove_prefix(1);
        if (!head.empty() && is_file_char(head[0])) head.remove_prefix(1);
        if (!head.empty() && is_rank_char(head[0])) head.remove_prefix(1);
        if (!head.empty() && head[0] == 'x') head.remove_prefix(1);
        if (!head.empty()) return false;
    } else if (!head.empty()) {
        // A pawn capture: its file, an optional "x".
        if (!is_file_char(head[0])) return false;
        head.remove_prefix(1);
        if (!head.empty() && head[0] == 'x') head.remove_prefix(1);
        if (!head.empty()) return false;
    }
    if (!promotion) target = t.substr(t.size() - 2);
    return true;
}

// Index 1..n of the first entry of list that fits token and for which
// legal(i) holds, or n + 1 (entries without text fit no token). The text test comes first, so legal is asked
// only about entries whose text fits; both tests are pure, so the entry
// found is the one the legality-first order finds.
template <typename Legal>
int first_legal_fit(std::string_view token, int n, const MoveList& list, Legal&& legal)
{
    const TokenShape shape(token);
    for (int i = 1; i <= n && i <= max_list_moves; ++i) {
        const std::string_view entry = list[i];
        if (!entry.empty() && entry_fits(shape, entry) && legal(i)) return i;
    }
    return n + 1;
}

// The single legality test of the entries of one move list, run on an entry
// the first time it is asked for and remembered for the retries of the
// same token.
class LegalityCache {
public:
    LegalityCache(const Position& pos, const MoveList& list, bool white) : pos_(pos), list_(list), white_(white) {}

    bool operator()(int i)
    {
        assert(i >= 1 && i <= max_list_moves);
        std::int8_t& known = known_[static_cast<std::size_t>(i)];
        if (known == unknown) known = is_legal_move(pos_, list_[i], white_) ? legal : illegal;
        return known == legal;
    }

private:
    static constexpr std::int8_t unknown = 0;
    static constexpr std::int8_t legal = 1;
    static constexpr std::int8_t illegal = -1;

    const Position& pos_;
    const MoveList& list_;
    bool white_;
    std::array<std::int8_t, max_list_moves + 1> known_{};
};

// Whether a code is empty or one of the twelve piece codes, by code.
constexpr std::array<bool, 256> plain_cell_codes = [] {
    std::array<bool, 256> t{};
    t[empty_cell] = true;
    for (const std::uint8_t p : {white_king, white_queen, white_knight, white_bishop, white_rook, white_pawn,
                                 black_king, black_queen, black_knight, black_bishop, black_rook, black_pawn}) {
        t[p] = true;
    }
    return t;
}();

// True when every playing cell of pos is empty or holds a piece code: the
// square sets then tell exactly what the cells hold.
bool only_piece_codes(const Position& pos)
{
    for (int r = first_square_index; r <= last_square_index; ++r) {
        for (int f = first_square_index; f <= last_square_index; ++f) {
            if (!plain_cell_codes[pos.at(r, f)]) return false;
        }
    }
    return true;
}

// The token with one character inserted before index at, built in buf
// (which keeps its capacity from token to token).
std::string_view with_inserted(std::string& buf, std::string_view token, std::size_t at, char c)
{
    buf.assign(token.substr(0, at));
    buf.push_back(c);
    buf.append(token.substr(at));
    return buf;
}

// Conversion state of one game.
class Encoder {
public:
    Encoder(GameState& g, std::span<const std::string> tokens, std::vector<bool>& flags)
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
    enum class Match { found, none, unsure };
    // The entry of tok (strict short notation, to-square target or
    // castling) among the only entries it can fit, without building the
    // move list; unsure when that cannot give the list's answer.
    Match match_without_list(std::string_view tok, std::string_view target, const Position& pos, bool white,
                             ListEntry& found);
    // Passes over the rest of the innermost variation from token k; returns the index of its ")" or tokens_.size().
    std::size_t skip_variation(std::size_t k);
    bool close_variation(std::size_t k);
    EncodeResult stop(const std::string& message);

    GameState& g_;
    std::span<const std::string> tokens_;
    std::vector<bool>& flags_;
    int out_ = 0;
    int depth_ = 0;
    int main_plies_ = 0;
    bool overflow_ = false;
    std::string error_;
    std::string retry_;  // the token with "x" or "=" inserted
    // The entries match_without_list met, with their legality once tested.
    struct Seen {
        ListEntry entry;
        std::int8_t legal;  // 0 not yet tested, 1 legal, -1 illegal
    };
    std::array<Seen, 24> seen_;
    // The square sets of the current level, kept from move to move while
    // sets_valid_ (a bracket changes the level); valid only when the level's
    // border is whole and its cells hold piece codes only.
    LevelSquares sets_;
    bool sets_valid_ = false;
    TargetEntries entries_;
    // Reads again the ranks the move just made on the current level changed.
    void note_move(std::string_view move, bool white);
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

Encoder::Match Encoder::match_without_list(std::string_view tok, std::string_view target, const Position& pos,
                                           bool white, ListEntry& found)
{
    // A token in short notation fits only entries of its own piece (a
    // pawn's for a file letter) to its to-square, or the castling entry it
    // names: every text test of entry_fits compares the token's first
    // character with the long text's first, or its end with the long
    // text's to-square. Its retries ("x" after the first character, "="
    // after the second) keep both.
    if (!sets_valid_) sets_valid_ = sets_.read(pos) && only_piece_codes(pos);
    if (!sets_valid_) return Match::unsure;
    TargetEntries& entries = entries_;
    bool started = false;
    if (target.size() == 2) {
        started = entries.start_target(pos, sets_, white, target[0] - 'a', target[1] - '1',
                                       is_piece_letter(tok[0]) ? tok[0] : 0);
    } else if (same_text(tok, "O-O") || same_text(tok, "O-O-O")) {
        started = entries.start_castling(pos, sets_, white, tok.size() == 5);
    }
    if (!started) return Match::unsure;
    std::array<Seen, 24>& seen = seen_;
    std::size_t count = 0;
    const auto legal = [&](Seen& e) {
        if (e.legal == 0) {
            std::optional<bool> quick;
            if (e.entry.from_bit >= 0) quick = plain_move_is_legal(sets_, e.entry.from_bit, e.entry.to_bit, white);
            e.legal = (quick ? *quick : is_legal_move(pos, e.entry.text.view(), white)) ? 1 : -1;
        }
        return e.legal == 1;
    };
    {
        const TokenShape shape(tok);
        for (;;) {
            if (count == seen.size()) return Match::unsure;
            Seen& e = seen[count];
            const TargetEntries::Next next = entries.next(e.entry);
            if (next == TargetEntries::Next::unsure) return Match::unsure;
            if (next == TargetEntries::Next::end) break;
            e.legal = 0;
            ++count;
            if (entry_fits(shape, e.entry.text.view()) && legal(e)) {
                found = e.entry;
                return Match::found;
            }
        }
    }
    if (tok.size() <= 2) return Match::none;
    for (const std::size_t at : {std::size_t{1}, std::size_t{2}}) {
        const TokenShape shape(with_inserted(retry_, tok, at, at == 1 ? 'x' : '='));
        for (std::size_t i = 0; i < count; ++i) {
            if (entry_fits(shape, seen[i].entry.text.view()) && legal(seen[i])) {
                found = seen[i].entry;
                return Match::found;
            }
        }
    }
    return Match::none;
}

bool Encoder::play_move(std::size_t k)
{
    std::string_view tok = token(k);
    if (!tok.empty() && tok.back() == '+') tok.remove_suffix(1);
    if (!tok.empty() && tok.back() == '#') tok.remove_suffix(1);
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
    std::string_view target;
    const bool strict = !tok.empty() && strict_short_notation(tok, target);
    ListEntry found;
    const Match fast = strict ? match_without_list(tok, target, pos, white, found) : Match::unsure;
    int m = 0;
    MoveText move;
    if (fast == Match::found) {
        m = found.index;
        move = found.text;
    } else if (fast == Match::none) {
        error_ = concat({"no legal move fits \"", token(k), "\""});
        return false;
    } else {
        // A token in standard notation needs only the texts of the entries it
        // can fit; the others keep their places, so every index is the same
        // (the list may end after its last text, which no later entry changes).
        const std::optional<int> generated = strict
                                                 ? generate_moves_to_last_text(pos, 128, white, g_.move_list, target)
                                                 : generate_moves(g_, 128, white);
        const int n = generated.value_or(g_.move_list.count());
        // The legality test runs only on entries whose text fits a form of the token.
        LegalityCache legal(pos, g_.move_list, white);

        m = n + 1;
        bool null_move = false;
        if (tok == "--") {
            // A null move leaves a side in check to move on: every later
            // position would be impossible.
            if (gives_check(pos, !white)) {
                error_ = null_move_in_check_message;
                return false;
            }
            if (n >= 1) {
                m = 0;
                null_move = true;
            }
        } else {
            m = first_legal_fit(tok, n, g_.move_list, legal);
            if (m > n && tok.size() > 2) m = first_legal_fit(with_inserted(retry_, tok, 1, 'x'), n, g_.move_list, legal);
            if (m > n && tok.size() > 2) m = first_legal_fit(with_inserted(retry_, tok, 2, '='), n, g_.move_list, legal);
        }
        if (!null_move && m > n) {
            error_ = concat({"no legal move fits \"", token(k), "\""});
            return false;
        }
        if (m > highest_storable_index) {
            error_ = too_many_moves_message;
            return false;
        }
        move.assign(null_move ? std::string_view("--") : g_.move_list[m]);
    }
    std::uint8_t byte = static_cast<std::uint8_t>(m);
    // The comment bit would turn index 0 or 127 into a variation marker.
    if (flags_[k] && m != 0 && m != highest_storable_index) {
        byte = static_cast<std::uint8_t>(byte | comment_bit);
        flags_[k] = false;
    }
    if (next_opens(k)) {
        if (stash_position(g_)) {
            error_ = variations_too_deep_message;
            return false;
        }
    }
    if (!write(byte)) return false;
    (void)make_move(g_, move.view());
    note_move(move.view(), white);
    g_.level().white_to_move = !g_.level().white_to_move;
    ++g_.level().level_ply;
    if (depth_ == 0) ++main_plies_;
    return true;
}

void Encoder::note_move(std::string_view move, bool white)
{
    if (!sets_valid_) return;
    if (same_text(move, "O-O") || same_text(move, "O-O-O")) {
        sets_.read_rank(g_.level(), white ? 0 : 7);
        return;
    }
    // A plain, promotion or en-passant text changes only its from- and
    // to-square and, en passant, the square of the pawn it takes (behind
    // the to-square as the mover sees it).
    const std::size_t at = !move.empty() && is_piece_letter(move[0]) ? 1 : 0;
    if (move.size() < at + 5 || !is_file_char(move[at]) || !is_rank_char(move[at + 1]) ||
        !is_file_char(move[at + 3]) || !is_rank_char(move[at + 4])) {
        sets_valid_ = false;
        return;
    }
    const int to_file = move[at + 3] - 'a';
    const int to_rank = move[at + 4] - '1';
    sets_.read_square(g_.level(), (move[at] - 'a') * 8 + move[at + 1] - '1');
    sets_.read_square(g_.level(), to_file * 8 + to_rank);
    if (move.size() - at != 5 && move.size() - at != 7) {
        const int taken_rank = to_rank + (white ? -1 : 1);
        if (taken_rank < 0 || taken_rank >= 8) {
            sets_valid_ = false;  // the border changed
            return;
        }
        sets_.read_square(g_.level(), to_file * 8 + taken_rank);
    }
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
        if (tok == "(" || tok == ")") sets_valid_ = false;  // the level changes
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
        sets_valid_ = false;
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
    return first_legal_fit(token, n, list, [&legal](int i) { return legal[static_cast<std::size_t>(i)]; });
}

EncodeResult encode_san_moves(GameState& g, std::span<const std::string> tokens, std::vector<bool>& comment_flags)
{
    Encoder encoder(g, tokens, comment_flags);
    return encoder.run();
}

EncodeResult encode_san_moves(GameState& g, const std::vector<std::string>& tokens, std::vector<bool>& comment_flags)
{
    return encode_san_moves(g, std::span<const std::string>(tokens), comment_flags);
}

}  // namespace korvane::chess
