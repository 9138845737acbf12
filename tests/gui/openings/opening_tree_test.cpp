#include "book_fixture.h"
#include "openings/book_builder.h"
#include "openings/opening_tree.h"

#include <fstream>
#include <set>

namespace korvane::openings {
namespace {

using test::write_book;

struct Walked {
    TreePointers pointers;
    std::unique_ptr<TreeWalk> walk;
    std::int32_t end = -1;
};

Walked walk_book(const std::string& name, int branches = 1, int games_in_line = 1)
{
    Walked w;
    auto opened = BookFile::open(name);
    EXPECT_TRUE(std::holds_alternative<BookFile>(opened));
    const BookFile& book = std::get<BookFile>(opened);
    chess::HeadlessWindow window;
    TreeProgress progress;
    EXPECT_EQ(build_tree_pointers(w.pointers, book, name, window, progress), "");
    EXPECT_EQ(window.status_panel(10), "");
    w.walk = std::make_unique<TreeWalk>(book.record_count(), branches, games_in_line);
    std::string error;
    w.end = walk_opening_tree(w.pointers, *w.walk, book, w.pointers.root, window, progress, error);
    EXPECT_EQ(error, "");
    return w;
}

TEST(OpeningTree, OneGameHasOnlyItsLeaf)
{
    korvane::testing::ScratchDir dir;
    const std::string name = write_book(dir, {{"e2e4 e7e5 g1f3 b8c6", 221}});
    Walked w = walk_book(name);
    EXPECT_EQ(w.end, 0);
    ASSERT_EQ(w.walk->nodes.size(), 1U);
    const std::int32_t root = w.pointers.root;
    ASSERT_GE(root, 1);
    for (std::int32_t r = 1; r <= w.pointers.record_count(); ++r) {
        // Every record below the root takes 1000; the root takes none.
        EXPECT_EQ(w.walk->line_counter[static_cast<std::size_t>(r)], r == root ? 0 : eco_counter_start) << r;
        EXPECT_LE(w.pointers.children[static_cast<std::size_t>(r)].size(), 1U);
    }
    // The leaf is the position after the last move.
    EXPECT_TRUE(w.pointers.children[static_cast<std::size_t>(w.walk->nodes[0])].empty());
}

TEST(OpeningTree, A00AndNoEcoTakeNoCounter)
{
    korvane::testing::ScratchDir dir;
    const std::string name = write_book(dir, {{"g2g4 d7d5", 1}, {"b1c3 d7d5", 0}});
    Walked w = walk_book(name);
    for (std::int32_t r = 1; r <= w.pointers.record_count(); ++r)
        EXPECT_EQ(w.walk->line_counter[static_cast<std::size_t>(r)], 0);
}

TEST(OpeningTree, TableNodesCountDownPerEco)
{
    korvane::testing::ScratchDir dir;
    // Two branches from the root; after 1.e4 two replies (a table node of C20).
    const std::string name =
        write_book(dir, {{"e2e4 e7e5", 221}, {"e2e4 e7e5", 221}, {"e2e4 c7c5", 221}, {"d2d4 d7d5", 221}});
    Walked w = walk_book(name, 2, 1);
    // Most played first: 1.e4 e5 (2 games) is the first leaf.
    ASSERT_GE(w.walk->nodes.size(), 3U);
    const auto& e4_children = w.pointers.children[static_cast<std::size_t>(w.pointers.children[static_cast<std::size_t>(w.pointers.root)][0])];
    EXPECT_EQ(e4_children.size(), 2U);
    // The root has two children with 3 + 1 games: a table node at the end.
    EXPECT_EQ(w.walk->nodes.back(), w.pointers.root);
    // Table nodes of C20 took 1000 and then 999.
    std::vector<std::int32_t> values;
    for (const std::int32_t r : w.walk->nodes) values.push_back(w.walk->line_counter[static_cast<std::size_t>(r)]);
    EXPECT_EQ(w.walk->eco_counter[220], 998);
    EXPECT_EQ(values.back(), 999);
}

// Pointers built before the book's parent links were made to loop (A's
// parent B, B's parent A): the walk, climbing by the links in the file,
// stops after as many steps as the book has records instead of going round
// the loop for ever (the test's time limit ends a hang).
TEST(OpeningTree, WalkStopsOnAParentLoop)
{
    korvane::testing::ScratchDir dir;
    const std::string name = write_book(dir, {{"e2e4 e7e5 g1f3 b8c6", 221}, {"e2e4 e7e5 f1c4", 221}, {"d2d4 d7d5", 221}});
    TreePointers pointers;
    chess::HeadlessWindow window;
    TreeProgress progress;
    {
        auto opened = BookFile::open(name);
        ASSERT_TRUE(std::holds_alternative<BookFile>(opened));
        ASSERT_EQ(build_tree_pointers(pointers, std::get<BookFile>(opened), name, window, progress), "");
    }
    const test::ParentLoopRecords loop = test::make_parent_loop(dir / "book.cbk");
    ASSERT_GT(loop.b, 0);
    auto opened = BookFile::open(name);
    ASSERT_TRUE(std::holds_alternative<BookFile>(opened));
    const BookFile& book = std::get<BookFile>(opened);
    TreeWalk walk(book.record_count(), 1, 1);
    std::string error;
    (void)walk_opening_tree(pointers, walk, book, pointers.root, window, progress, error);
    EXPECT_EQ(error, "");
    EXPECT_LE(walk.nodes.size(), static_cast<std::size_t>(2 * book.record_count()));
    // The root was never finished: the walk went round the loop until it stopped.
    EXPECT_FALSE(walk.visited[static_cast<std::size_t>(pointers.root)]);
}

TEST(BookMoveFromParent, MovesCastlingAndRoot)
{
    korvane::testing::ScratchDir dir;
    const std::string name = write_book(dir, {{"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f6e4 d2d4 e5d4 f3d4 e4f2", 0},
                                             {"d2d4 d7d5 c2c4 d5c4 b1c3 c8e6 c1f4 b8c6 d1d2 d8d6 e1c1", 0},
                                             {"e2e4 d7d5 e4e5 f7f5 e5f6 e7f6 d2d4 c8e6 a2a4 b8c6 a4a5 b7b5 a5b6", 0}});
    auto opened = BookFile::open(name);
    ASSERT_TRUE(std::holds_alternative<BookFile>(opened));
    const BookFile& book = std::get<BookFile>(opened);
    auto work = std::make_unique<chess::GameState>();
    chess::HeadlessWindow window;
    std::multiset<std::string> moves;
    for (std::int32_t r = 1; r <= book.record_count(); ++r) {
        std::int32_t parent_no = 0;
        std::int32_t parent_out = -1;
        const std::string move = book_move_from_parent(name, r, parent_no, parent_out, *work, window);
        CbkEntry record;
        ASSERT_TRUE(book.read(r, record));
        EXPECT_EQ(parent_out, parent(record));
        EXPECT_EQ(parent_no, parent(record));
        if (parent(record) == 0) {
            EXPECT_EQ(move, "");
        } else {
            EXPECT_NE(move, "") << "record " << r;
            moves.insert(move);
        }
    }
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(moves.count("e2-e4"), 1U);
    EXPECT_EQ(moves.count("O-O"), 1U);
    EXPECT_EQ(moves.count("O-O-O"), 1U);
    EXPECT_EQ(moves.count("Nf6xe4"), 1U);
    EXPECT_EQ(moves.count("e5xf6e.p."), 1U);
    EXPECT_EQ(moves.count("a5xb6e.p."), 1U);
    EXPECT_EQ(moves.count("e7xf6"), 1U);
    // Outside the book: its message, no move.
    std::int32_t parent_no = 0;
    std::int32_t parent_out = 0;
    EXPECT_EQ(book_move_from_parent(name, book.record_count() + 1, parent_no, parent_out, *work, window), "");
    ASSERT_EQ(window.messages.size(), 1U);
    EXPECT_EQ(window.messages[0].rfind("Damaged book:", 0), 0U);
}

}  // namespace
}  // namespace korvane::openings
