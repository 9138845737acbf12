// A book of one master file at depth 20 checked record by record against
// pgn-extract's positions of the same games (--fencomments -Wuci): the
// placements, games counts, first games, parents and moves; and every
// main-line position within the depth is found by probe_book.
#include "../gamefiles/run_program.h"
#include "../support/scratch_dir.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "openings/book_file.h"
#include "openings/book_moves.h"
#include "openings/create_book.h"
#include "pgn/pgn_games.h"
#include "pgn/pgn_import.h"

#include <gtest/gtest.h>
#include "shared_data.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace korvane::openings {
namespace {

// Book depth in plies. The expected records cover the positions before the first min(n, depth)
// moves of each game. They also cover the final position, but only when the whole game fits within
// the depth.
constexpr int depth = 20;
using Key = std::array<std::uint8_t, 30>;

// One game as read from the pgn-extract text. fens[k] is the position before moves[k], so fens has
// one entry more than moves for a game from the standard start.
struct OracleGame {
    std::vector<std::string> fens;   // the start position, then the position after each move
    std::vector<std::string> moves;  // UCI
};

// Each "[Event " line starts a game seeded with the standard start FEN, and other tag lines are
// skipped. The tokens between a "{" and a "}" are joined with single spaces into one FEN, which is
// appended after the move it follows. Because in_comment is kept across lines, a FEN split over
// lines is still joined. Every other token except the four result markers is taken as a move
// exactly as written, so the text must carry no move numbers. Braces count only as
// whitespace-separated tokens.
std::vector<OracleGame> oracle_games(const std::string& text)
{
    std::vector<OracleGame> games;
    std::istringstream in(text);
    std::string line;
    bool in_moves = false;
    std::string fen_text;
    bool in_comment = false;
    while (std::getline(in, line)) {
        if (line.rfind("[Event ", 0) == 0) {
            games.push_back(OracleGame{{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}, {}});
            in_moves = false;
            continue;
        }
        if (!line.empty() && line[0] == '[') {
            if (line.rfind("[FEN ", 0) == 0 && !games.empty()) games.back().fens.clear();  // a set-up game
            continue;
        }
        std::istringstream words(line);
        for (std::string w; words >> w;) {
            // Tokens met before the first game's tags have no game to belong to.
            if (games.empty()) break;
            in_moves = true;
            if (w == "{") {
                in_comment = true;
                fen_text.clear();
            } else if (w == "}") {
                in_comment = false;
                games.back().fens.push_back(fen_text);
            } else if (in_comment) {
                fen_text += (fen_text.empty() ? "" : " ") + w;
            } else if (w != "1-0" && w != "0-1" && w != "1/2-1/2" && w != "*") {
                games.back().moves.push_back(w);
            }
        }
    }
    (void)in_moves;
    return games;
}

// Builds the position key from the FEN and takes bytes 18 to 47 of the entry. These are the same
// 30 bytes that key_of_record takes from a book record, so a FEN and a record can be matched. A
// FEN that fails to read is reported, but a key is still returned.
Key key_of_fen(chess::GameState& g, const std::string& fen)
{
    EXPECT_FALSE(chess::read_fen(g, fen).has_value()) << fen;
    chess::make_position_key(g);
    Key key{};
    std::memcpy(key.data(), g.current_cbk_entry.bytes.data() + 18, 30);
    return key;
}

Key key_of_record(const CbkEntry& e)
{
    Key key{};
    std::memcpy(key.data(), e.bytes.data() + 18, 30);
    return key;
}

// Turns book move text such as "Ng1-f3" into UCI. Castling becomes the king's squares for the
// side, and a leading piece letter is dropped. Characters 0-1 and 3-4 are then the from and to
// squares, which skips the '-' or 'x'. A promotion letter after '=' is lowercased. For example,
// "Ng1-f3" becomes "g1-f3", then "g1f3". "e7-e8=Q" becomes "e7e8q", and "e5xf6e.p." becomes "e5f6"
// because the suffix lies past character 4.
std::string uci_of(std::string_view move, bool white)
{
    if (move == "O-O") return white ? "e1g1" : "e8g8";
    if (move == "O-O-O") return white ? "e1c1" : "e8c8";
    if (!move.empty() && std::isupper(static_cast<unsigned char>(move[0]))) move.remove_prefix(1);
    std::string text = std::string(move.substr(0, 2)) + std::string(move.substr(3, 2));
    if (const auto eq = move.find('='); eq != std::string_view::npos)
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(move[eq + 1])));
    return text;
}

// What one book record should hold, gathered from the oracle games in database order. first_game
// and parent come from the first game to reach the key. games counts every visit, including
// repeats within one game. moves counts each UCI move played from the position. sides holds every
// side to move seen for the key, so two entries mean one key stood for both sides.
struct Expected {
    std::int32_t first_game = 0;
    Key parent{};
    bool has_parent = false;
    int games = 0;
    std::map<std::string, int> moves;
    std::string first_fen;
    std::set<bool> sides;
};

TEST(MastersBook, DepthTwentyAgainstPgnExtract)
{
    SKIP_WITHOUT_SHARED_DATA();
    if (std::string(PGN_EXTRACT).empty()) GTEST_SKIP() << "pgn-extract is not installed";
    const std::string pgn_file = MASTERS_DIR "/Fischer.pgn";
    // Runs pgn-extract silently on the same PGN file. Its captured output, with a FEN comment
    // after each UCI move, is the oracle.
    const auto output = gamefiles::run_program({PGN_EXTRACT, "--fencomments", "-Wuci", "-s", pgn_file});
    ASSERT_TRUE(output.has_value());
    const std::vector<OracleGame> oracle = oracle_games(*output);
    korvane::testing::ScratchDir dir;
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    pgn::ImportRequest request;
    request.pgn_file = pgn_file;
    request.private_folder = dir.path();
    const pgn::ImportResult imported = pgn::convert_pgn(request, window, progress);
    ASSERT_GT(imported.games_written, 800);
    // One oracle game per game read, so the file numbers in written_games index the oracle
    // directly.
    ASSERT_EQ(static_cast<std::int64_t>(oracle.size()), imported.games_read);
    CreateBookRequest create;
    create.database_name = (dir / "temp").string();
    create.book_name = (dir / "book").string();
    create.book_depth = depth;
    window.messages.clear();
    const CreateBookResult built = create_book(create, window, progress);
    ASSERT_TRUE(built.written);

    // The expected entries, game by game in list (file) order.
    auto g = std::make_unique<chess::GameState>();
    std::map<Key, Expected> expected;
    // Record numbers are 1-based in database order. written_games[record - 1] is the 1-based
    // number of that game in the PGN file.
    for (std::int64_t record = 1; record <= imported.games_written; ++record) {
        const OracleGame& game = oracle[static_cast<std::size_t>(imported.written_games[static_cast<std::size_t>(record - 1)] - 1)];
        if (game.fens.empty()) continue;  // a set-up game adds nothing
        const int n = static_cast<int>(game.moves.size());
        bool has_last = false;
        Key last{};
        // Visits the position before move k. The first visit of a key fixes its first game, its
        // parent (the key visited just before in the same game, or none at the start) and the FEN
        // used later for decoding.
        const auto visit = [&](int k, const std::string& move) {
            const std::string& fen = game.fens[static_cast<std::size_t>(k)];
            const Key key = key_of_fen(*g, fen);
            auto [it, added] = expected.try_emplace(key);
            Expected& e = it->second;
            if (added) {
                e.first_game = static_cast<std::int32_t>(record);
                e.has_parent = has_last;
                e.parent = last;
                e.first_fen = fen;
            }
            e.sides.insert(fen.find(" w ") != std::string::npos);
            ++e.games;
            if (!move.empty()) ++e.moves[move];
            has_last = true;
            last = key;
        };
        for (int k = 0; k < std::min(n, depth); ++k) visit(k, game.moves[static_cast<std::size_t>(k)]);
        // For example, a 15-move game visits fens[0..14] with their moves and then fens[15] with
        // no move. A 40-move game visits only fens[0..19].
        if (n <= depth && n < static_cast<int>(game.fens.size())) visit(n, "");
    }

    auto opened = BookFile::open(create.book_name);
    ASSERT_TRUE(std::holds_alternative<BookFile>(opened));
    const BookFile& book = std::get<BookFile>(opened);
    // One record per distinct key, and no more.
    ASSERT_EQ(book.record_count(), static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(built.positions, book.record_count());
    // Slot 0 is left unused, so a parent record number indexes the key directly. All keys are read
    // before the checks so that any parent can be resolved.
    std::vector<Key> keys(static_cast<std::size_t>(book.record_count()) + 1);
    CbkEntry r;
    for (std::int32_t i = 1; i <= book.record_count(); ++i) {
        ASSERT_TRUE(book.read(i, r));
        keys[static_cast<std::size_t>(i)] = key_of_record(r);
    }
    int moves_compared = 0;
    for (std::int32_t i = 1; i <= book.record_count(); ++i) {
        ASSERT_TRUE(book.read(i, r));
        const auto found = expected.find(keys[static_cast<std::size_t>(i)]);
        ASSERT_NE(found, expected.end()) << "record " << i;
        const Expected& e = found->second;
        EXPECT_EQ(games(r), e.games) << "record " << i;
        EXPECT_EQ(first_game(r), e.first_game) << "record " << i;
        if (e.has_parent) {
            ASSERT_GE(parent(r), 1);
            // Parents are compared by key, because the book's record numbers do not follow the
            // order of the visits.
            EXPECT_EQ(keys[static_cast<std::size_t>(parent(r))], e.parent) << "record " << i;
        } else {
            EXPECT_EQ(parent(r), 0);
        }
        // The moves, where one side played all of them and fewer than 20 differ.
        // A White pawn on a5 or a Black pawn on a4 may have put the move
        // list's dummy entry before the moves when the game got there (a
        // state of the game, not of the key): such positions are left out.
        ASSERT_FALSE(chess::read_fen(*g, e.first_fen).has_value());
        const bool dummy_possible = g->level().at(7, 3) == chess::white_pawn || g->level().at(6, 3) == chess::black_pawn;
        // Moves are compared only when the key had one side to move, fewer than 20 distinct moves
        // were played and no dummy entry is possible.
        if (e.sides.size() == 1 && e.moves.size() < 20 && !dummy_possible) {
            const bool white = *e.sides.begin();
            std::set<std::string> ours;
            // Decodes the record's moves against the first FEN's board for that side, then turns
            // each into UCI for comparison with the oracle.
            for (const BookMove& m : decode_book_moves(g->level(), white, next_moves(r))) ours.insert(uci_of(m.move, white));
            std::set<std::string> theirs;
            for (const auto& [move, count] : e.moves) theirs.insert(move);
            // When more distinct moves were played than a record can hold, the list must be full
            // and every stored move must be one that was played.
            if (theirs.size() <= next_moves_size) {
                EXPECT_EQ(ours, theirs) << "record " << i;
                ++moves_compared;
            } else {
                EXPECT_EQ(ours.size(), next_moves_size);
                for (const auto& m : ours) EXPECT_TRUE(theirs.count(m)) << m;
            }
        }
    }
    // Makes sure the filters above still leave an exact move comparison for more than half of the
    // records.
    EXPECT_GT(moves_compared, book.record_count() / 2);
    // Every main-line position within the depth is in the book.
    BookMoves moves{};
    std::string eco;
    for (const OracleGame& game : oracle) {
        // Probes each game's positions from index 0 up to the depth, never past the last FEN or
        // the position after the last move.
        for (std::size_t k = 0; k < game.fens.size() && k <= static_cast<std::size_t>(depth) && k <= game.moves.size(); ++k) {
            if (k == game.moves.size() && k > static_cast<std::size_t>(depth)) break;
            ASSERT_FALSE(chess::read_fen(*g, game.fens[k]).has_value());
            chess::make_position_key(*g);
            // The position at index depth is in the book only when the game ends there, matching
            // the final visit above. For example, a 20-move game probes fens[20], while a 25-move
            // game stops after fens[19].
            if (k == static_cast<std::size_t>(depth) && game.moves.size() > static_cast<std::size_t>(depth)) break;
            // A nonzero result means the position was found.
            EXPECT_NE(probe_book(create.book_name, g->current_cbk_entry, moves, eco, window), 0) << game.fens[k];
        }
    }
}

}  // namespace
}  // namespace korvane::openings
