/*
 * Tests probe_book and BookFile on small book files written here from the position keys of five
 * FENs, sorted into key order, each record given its own ECO value and its own first next-move
 * code. Probes are checked to return a 1-based record number on a hit and 0 otherwise, to fill
 * moves and ECO text only on a hit, and to report a missing or badly sized file as a window
 * message. BookFile checks cover record bounds, an ECO write in place that a second open handle
 * sees, and search.
 */
#include "book_fixture.h"
#include "chess/fen.h"
#include "openings/book_file.h"

#include <algorithm>
#include <fstream>

namespace korvane::openings {
namespace {

// The key comes from make_position_key on a fresh game read from the FEN, and is left in
// current_cbk_entry.
CbkEntry book_key_of(const std::string& fen)
{
    auto g = std::make_unique<chess::GameState>();
    EXPECT_FALSE(chess::read_fen(*g, fen).has_value());
    chess::make_position_key(*g);
    return g->current_cbk_entry;
}

void write_book(const std::filesystem::path& path, const std::vector<CbkEntry>& records)
{
    std::ofstream out(path, std::ios::binary);
    // Each record goes out as its raw 56 bytes in the order given, so an empty vector leaves an
    // empty file.
    for (const auto& r : records) out.write(reinterpret_cast<const char*>(r.bytes.data()), 56);
}

const std::vector<std::string> book_fens = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
};

// Records of the positions above in book order; record i has eco A00 + i.
std::vector<CbkEntry> sorted_records()
{
    std::vector<CbkEntry> records;
    for (const auto& fen : book_fens) records.push_back(book_key_of(fen));
    // The sort puts the records in the key order that the probes below need to find each of them.
    std::sort(records.begin(), records.end(),
              [](const CbkEntry& a, const CbkEntry& b) { return chess::compare_position_keys(a, b) < 0; });
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Record i gets ECO number i + 1 with sub 0, so the first sorted record reads A00.
        set_eco_field(records[i], eco_field_value(static_cast<int>(i) + 1, 0));
        auto moves = next_moves(records[i]);
        std::fill(moves.begin(), moves.end(), 255);
        // The first code 10 + i tells which record a probe took its moves from; the other seven
        // codes are 255.
        moves[0] = static_cast<std::uint8_t>(10 + i);
    }
    return records;
}

TEST(ProbeBook, FindsFirstLastAndMisses)
{
    korvane::testing::ScratchDir dir;
    const auto records = sorted_records();
    write_book(dir / "book.cbk", records);
    chess::HeadlessWindow window;
    const std::string name = (dir / "book").string();
    for (std::size_t i = 0; i < records.size(); ++i) {
        BookMoves moves{};
        std::string eco = "old";
        // A hit returns the 1-based record number, so sorted record i comes back as i + 1.
        EXPECT_EQ(probe_book(name, records[i], moves, eco, window), static_cast<std::int32_t>(i) + 1);
        EXPECT_EQ(moves[0], 10 + i);
        EXPECT_EQ(eco, book_eco_text(eco_field_value(static_cast<int>(i) + 1, 0)));
    }
    BookMoves moves{};
    std::string eco = "kept";
    // These kings are on squares none of the five positions has, so the key misses, returns 0 and
    // leaves eco unchanged.
    EXPECT_EQ(probe_book(name, book_key_of("k7/8/8/8/8/8/8/K7 w - - 0 1"), moves, eco, window), 0);
    EXPECT_EQ(eco, "kept");
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.events_processed, 0);  // probes let no events run
}

TEST(ProbeBook, OneRecordAndEmptyBook)
{
    korvane::testing::ScratchDir dir;
    const auto records = sorted_records();
    write_book(dir / "one.cbk", {records[2]});
    write_book(dir / "empty.cbk", {});
    chess::HeadlessWindow window;
    BookMoves moves{};
    std::string eco;
    EXPECT_EQ(probe_book((dir / "one").string(), records[2], moves, eco, window), 1);
    // A single-record book still answers both a hit (1) and a miss (0), and an empty file is a
    // plain miss with no message.
    EXPECT_EQ(probe_book((dir / "one").string(), records[0], moves, eco, window), 0);
    EXPECT_EQ(probe_book((dir / "empty").string(), records[0], moves, eco, window), 0);
    EXPECT_TRUE(window.messages.empty());
}

TEST(ProbeBook, MissingDamagedAndCaseOfExtension)
{
    korvane::testing::ScratchDir dir;
    chess::HeadlessWindow window;
    BookMoves moves{};
    // Filling moves with 7 shows that a failed probe writes nothing into them.
    moves.fill(7);
    std::string eco = "kept";
    const auto records = sorted_records();
    const std::string missing = (dir / "none").string();
    EXPECT_EQ(probe_book(missing, records[0], moves, eco, window), 0);
    ASSERT_EQ(window.messages.size(), 1U);
    // The message adds the .cbk extension to the book name and breaks its lines with \r\n.
    EXPECT_EQ(window.messages[0], "Cannot find file:\r\n\"" + missing + ".cbk\"\r\nplease load a book\r\n");
    EXPECT_EQ(eco, "kept");
    EXPECT_EQ(moves[0], 7);
    // A length that is not a whole number of records.
    {
        std::ofstream out(dir / "short.cbk", std::ios::binary);
        // 57 bytes is no whole number of 56-byte records, which makes the book count as damaged.
        out << std::string(57, 'x');
    }
    EXPECT_EQ(probe_book((dir / "short").string(), records[0], moves, eco, window), 0);
    ASSERT_EQ(window.messages.size(), 2U);
    // rfind at position 0 checks that the message starts with this text and the file's full name.
    EXPECT_EQ(window.messages[1].rfind("Damaged book:\r\n" + (dir / "short.cbk").string(), 0), 0U);
    // Main.CBK is found under the book name Main.
    write_book(dir / "Main.CBK", records);
    // The file with the upper-case extension is found; record 2 is the second record in key order.
    EXPECT_EQ(probe_book((dir / "Main").string(), records[1], moves, eco, window), 2);
}

TEST(BookFile, ReadsAndWritesEcoInPlace)
{
    korvane::testing::ScratchDir dir;
    const auto records = sorted_records();
    write_book(dir / "b.cbk", records);
    // Opened with the second argument true, this is the handle on which write_eco is called below.
    auto opened = BookFile::open((dir / "b").string(), true);
    ASSERT_TRUE(std::holds_alternative<BookFile>(opened));
    const BookFile& book = std::get<BookFile>(opened);
    EXPECT_EQ(book.record_count(), 5);
    CbkEntry r;
    // Record numbers are 1-based: 0 and 6 fall outside 1..5 and fail.
    EXPECT_FALSE(book.read(0, r));
    EXPECT_FALSE(book.read(6, r));
    // A book open for reading beside it sees the write at once.
    auto reading = BookFile::open((dir / "b").string());
    ASSERT_TRUE(std::holds_alternative<BookFile>(reading));
    const BookFile& reader = std::get<BookFile>(reading);
    ASSERT_TRUE(reader.read(3, r));
    EXPECT_EQ(eco_field(r), eco_field_value(3, 0));
    // -32768 is the value that book_eco_text shows as no code.
    ASSERT_TRUE(book.write_eco(3, -32768));
    ASSERT_TRUE(book.read(3, r));
    EXPECT_EQ(eco_field(r), -32768);
    ASSERT_TRUE(reader.read(3, r));
    EXPECT_EQ(eco_field(r), -32768);
    // search returns the 1-based number of the matching record and copies it into r, with the new
    // ECO value.
    EXPECT_EQ(reader.search(records[2], r), 3);
    EXPECT_EQ(eco_field(r), -32768);
    EXPECT_EQ(book.search(records[4], r), 5);
}

}  // namespace
}  // namespace korvane::openings
