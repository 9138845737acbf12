// The per-game step of the classification of game files with the shipped
// book: the code written, the bytes that change, the ECO question's answers,
// and the games that are copied as stored.
#include "search/classify_files.h"

#include "openings/book_record.h"
#include "search_fixture.h"

#include <gtest/gtest.h>

namespace korvane::search {
namespace {

using test::board_after;
using test::import_pgn;
using test::pgn_game;
using test::stored_record;
using test::stored_records;

openings::BookFile shipped_book()
{
    auto opened = openings::BookFile::open(DATA_DIR "/books/ECOMast");
    EXPECT_TRUE(std::holds_alternative<openings::BookFile>(opened));
    return std::move(std::get<openings::BookFile>(opened));
}

// The eco field of the deepest of the positions after the first plies of
// moves (up to depth plies) that the book holds.
std::optional<std::int16_t> expected_field(const openings::BookFile& book, const std::vector<std::string>& moves,
                                           int depth = 40)
{
    // Tries the longest prefix first and shortens it one ply at a time, so the first hit is the
    // deepest book position. For example, with eight moves and depth 3 the prefixes are "e4 e5
    // Nf3", then "e4 e5", then "e4". The start position is never searched, so the result is
    // nullopt when no prefix reaches the book.
    for (int n = std::min(static_cast<int>(moves.size()), depth); n >= 1; --n) {
        std::string prefix;
        // Each move is followed by a space, and board_after replays the whole prefix from the
        // start position.
        for (int i = 0; i < n; ++i) prefix += moves[static_cast<std::size_t>(i)] + " ";
        auto g = board_after(prefix);
        // The position key has to be built before current_cbk_entry can serve as the search key.
        chess::make_position_key(*g);
        openings::CbkEntry record;
        // A nonzero result means the book holds the position and has filled record, whose eco
        // field becomes the answer.
        if (book.search(g->current_cbk_entry, record) != 0) return openings::eco_field(record);
    }
    return std::nullopt;
}

// A fresh codec state is used on each call, so every record is decoded on its own. If decoding
// fails, the EXPECT reports it and std::get then throws.
gamefiles::CbfRecord decoded(std::span<const std::uint8_t> stored)
{
    gamefiles::CbfCodecState codec;
    auto record = gamefiles::decode_record(codec, stored);
    EXPECT_TRUE(std::holds_alternative<gamefiles::CbfRecord>(record));
    return std::get<gamefiles::CbfRecord>(record);
}

// The first cbf_header_size stored bytes are copied into the codec buffer and unscrambled in
// place, which gives the plain header bytes that the tests index by position. stored must hold at
// least that many bytes.
std::array<std::uint8_t, gamefiles::cbf_header_size> plain_header(std::span<const std::uint8_t> stored)
{
    gamefiles::CbfCodecState codec;
    std::copy_n(stored.begin(), gamefiles::cbf_header_size, codec.cbf_header_buf.begin());
    gamefiles::unscramble_header(codec);
    return codec.cbf_header_buf;
}

// name becomes the test-name suffix, field is the raw book value, and number and subcode are the
// EcoCode that is expected.
struct FieldCase {
    const char* name;
    int field;
    int number;
    int subcode;
};

class EcoFieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EcoFieldTable, NumberAndSubcode)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(eco_code_of_book_field(static_cast<std::int16_t>(c.field)), (EcoCode{c.number, c.subcode}));
}

// Fields are written as number + subcode*512 - 32768. For example, B22Sub7 is 123 + 3584 - 32768 =
// -29061, which decodes to {123, 7}. A number of 0 or above 500, and the raw values 0 and 32767,
// all give {0, 0}.
INSTANTIATE_TEST_SUITE_P(
    Fields, EcoFieldTable,
    ::testing::Values(FieldCase{"NoCode", -32768, 0, 0}, FieldCase{"C60", 261 - 32768, 261, 0},
                      FieldCase{"B22Sub7", 123 + 7 * 512 - 32768, 123, 7}, FieldCase{"E99", 500 - 32768, 500, 0},
                      FieldCase{"NumberZeroWithSubcode", 3 * 512 - 32768, 0, 0},
                      FieldCase{"Zero", 0, 0, 0}, FieldCase{"Above500", 501 - 32768, 0, 0},
                      FieldCase{"Largest", 32767, 0, 0}),
    [](const ::testing::TestParamInfo<FieldCase>& p) { return std::string(p.param.name); });

// Every header byte gets a different pattern value, so any byte that changes by accident is
// caught.
TEST(SetHeaderEco, OnlyTheEcoBitsOfFourBytesChange)
{
    std::array<std::uint8_t, gamefiles::cbf_header_size> h{};
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<std::uint8_t>(0xA5 + 17 * i);
    const auto before = h;
    set_header_eco(h, {123, 7});
    for (std::size_t i = 0; i < h.size(); ++i) {
        if (i == 4 || i == 5 || i == 10 || i == 11) continue;
        EXPECT_EQ(h[i], before[i]) << i;
    }
    // Only the top two bits of bytes 4 and 5 may carry the code, so their low six bits must stay
    // as they were.
    EXPECT_EQ(h[4] & 63, before[4] & 63);
    EXPECT_EQ(h[5] & 63, before[5] & 63);
    EXPECT_EQ(gamefiles::eco_number_from_header(h[4], h[5], h[10]), 123);
    // Byte 10 holds twice the number modulo 32: 123 % 32 = 27, which gives 54.
    EXPECT_EQ(h[10], 2 * (123 % 32));
    EXPECT_EQ(gamefiles::unpack_eco_subcode(h[11]), 7);
    // An empty EcoCode clears the number to 0 and byte 11 to 0.
    set_header_eco(h, {});
    EXPECT_EQ(gamefiles::eco_number_from_header(h[4], h[5], h[10]), 0);
    EXPECT_EQ(h[11], 0);
}

// None of the games has an ECO tag, so the question must never be asked. The second game's
// variation 1. e4 c5 must not affect its code, and the third line may be missing from the book, in
// which case the game is copied byte for byte.
TEST(ClassifyFiles, GamesWithoutCodeGetTheDeepestBookPositionsCode)
{
    const openings::BookFile book = shipped_book();
    korvane::testing::ScratchDir dir;
    const auto base = import_pgn(dir, pgn_game("1. e4 e5 2. Nf3 Nc6 3. Bb5 {a comment} a6 4. Ba4 Nf6", "", "Miller") +
                                          pgn_game("1. d4 (1. e4 c5) 1... Nf6 2. c4 e6 3. Nc3 Bb4") +
                                          pgn_game("1. a3 a6 2. h3 h6 3. a4 a5"));
    const auto records = stored_records(base);
    ASSERT_EQ(records.size(), 3u);
    // Only the main-line moves are listed, because the expected code comes from replaying the main
    // line alone.
    const std::vector<std::vector<std::string>> lines = {{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6"},
                                                         {"d4", "Nf6", "c4", "e6", "Nc3", "Bb4"},
                                                         {"a3", "a6", "h3", "h6", "a4", "a5"}};
    FileClassifier classifier(book, 40);
    EcoOverwriteAnswers answers;
    int asked = 0;
    const EcoQuestion question = [&] {
        ++asked;
        return EcoAnswer::cancelled;
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto expected = expected_field(book, lines[i]);
        const ClassifiedGame out = classifier.classify(records[i], answers, question);
        if (!expected) {
            EXPECT_EQ(out.outcome, ClassifyOutcome::copied) << i;
            EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end(), records[i].begin(), records[i].end()));
            continue;
        }
        ASSERT_EQ(out.outcome, ClassifyOutcome::classified) << i;
        const EcoCode code = eco_code_of_book_field(*expected);
        EXPECT_GT(code.number, 0) << i;
        const auto before = decoded(records[i]);
        auto after = decoded(out.bytes);
        EXPECT_EQ(gamefiles::eco_number_from_header(after.header.player_len_byte, after.header.source_len_byte,
                                                    after.header.flags),
                  code.number);
        EXPECT_EQ(gamefiles::unpack_eco_subcode(after.header.eco_sub), code.subcode);
        ASSERT_EQ(out.bytes.size(), records[i].size());
        // The stored bytes from offset 14 onward are unchanged, so the change stays within the
        // first 14 stored bytes.
        EXPECT_TRUE(std::equal(out.bytes.begin() + 14, out.bytes.end(), records[i].begin() + 14));
        const auto ph = plain_header(out.bytes);
        const auto pb = plain_header(records[i]);
        // In the plain header, only bytes 4, 5, 10 and 11 (the ECO bits) may differ.
        for (std::size_t b = 0; b < ph.size(); ++b) {
            if (b != 4 && b != 5 && b != 10 && b != 11) {
                EXPECT_EQ(ph[b], pb[b]) << i << " byte " << b;
            }
        }
        // Once the original header is put back, the decoded records must be equal in full, so
        // moves and comments are untouched.
        after.header = before.header;
        EXPECT_EQ(after, before);
    }
    EXPECT_EQ(asked, 0);
}

// The expected code is computed with the same depth as the classifier's. Running the short game
// after the long one shows that its code comes from its own two plies and not from deeper
// positions left over from the first game.
TEST(ClassifyFiles, ReplayStopsAtTheBookDepthAndIgnoresEarlierGamesEntries)
{
    const openings::BookFile book = shipped_book();
    korvane::testing::ScratchDir dir;
    const auto base = import_pgn(dir, pgn_game("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7") +
                                          pgn_game("1. e4 e5"));
    const auto records = stored_records(base);
    const std::vector<std::string> ruy = {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7"};
    for (const int depth : {1, 3, 5, 40}) {
        FileClassifier classifier(book, depth);
        EcoOverwriteAnswers answers;
        const auto first = classifier.classify(records[0], answers, {});
        const auto expected = expected_field(book, ruy, depth);
        ASSERT_TRUE(expected.has_value()) << depth;
        ASSERT_EQ(first.outcome, ClassifyOutcome::classified);
        const auto h = plain_header(first.bytes);
        EXPECT_EQ(gamefiles::eco_number_from_header(h[4], h[5], h[10]), eco_code_of_book_field(*expected).number)
            << depth;
        // The short game after the long one is classified by its own two plies.
        const auto second = classifier.classify(records[1], answers, {});
        const auto expected_short = expected_field(book, {"e4", "e5"}, depth);
        ASSERT_EQ(second.outcome, ClassifyOutcome::classified);
        const auto h2 = plain_header(second.bytes);
        EXPECT_EQ(gamefiles::eco_number_from_header(h2[4], h2[5], h2[10]),
                  eco_code_of_book_field(*expected_short).number)
            << depth;
    }
}

// Runs the step over records with scripted answers; returns the outcomes
// and counts the questions.
std::vector<ClassifyOutcome> run(const openings::BookFile& book, const std::vector<std::vector<std::uint8_t>>& records,
                                 std::vector<EcoAnswer> script, int& asked)
{
    // Answers are taken from the front of the script, and once it is empty the question answers
    // cancelled. A new EcoOverwriteAnswers is made for each run, so an always or never answer
    // lasts only within that run.
    FileClassifier classifier(book, 40);
    EcoOverwriteAnswers answers;
    asked = 0;
    std::vector<ClassifyOutcome> outcomes;
    const EcoQuestion question = [&] {
        ++asked;
        if (script.empty()) return EcoAnswer::cancelled;
        const EcoAnswer a = script.front();
        script.erase(script.begin());
        return a;
    };
    for (const auto& r : records) {
        const ClassifiedGame out = classifier.classify(r, answers, question);
        outcomes.push_back(out.outcome);
        // A copied game must come back byte for byte as it was stored.
        if (out.outcome == ClassifyOutcome::copied) {
            EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end(), r.begin(), r.end()));
        }
        // The loop stops at a cancelled game, so later records get no outcome.
        if (out.outcome == ClassifyOutcome::cancelled) break;
    }
    return outcomes;
}

TEST(ClassifyFiles, TheEcoQuestionsAnswers)
{
    const openings::BookFile book = shipped_book();
    korvane::testing::ScratchDir dir;
    const std::string ruy = "1. e4 e5 2. Nf3 Nc6 3. Bb5";
    // The four games share one line. Games 1, 3 and 4 carry a code, which triggers the question,
    // and game 2 has none and is classified without asking.
    const auto base = import_pgn(dir, pgn_game(ruy, "B20") + pgn_game(ruy) + pgn_game(ruy, "C20") +
                                          pgn_game(ruy, "A00"));
    const auto records = stored_records(base);
    ASSERT_EQ(records.size(), 4u);
    // Checks that the B20 tag is stored as number 121, so game 1 really carries a code before
    // classification.
    ASSERT_EQ(gamefiles::eco_number_from_header(plain_header(records[0])[4], plain_header(records[0])[5],
                                                plain_header(records[0])[10]),
              121);
    using O = ClassifyOutcome;
    using A = EcoAnswer;
    int asked = 0;
    // A never answer given at game 1 copies games 1, 3 and 4, with one question in total.
    EXPECT_EQ(run(book, records, {A::never_overwrite}, asked), (std::vector<O>{O::copied, O::classified, O::copied, O::copied}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(run(book, records, {A::always_overwrite}, asked),
              (std::vector<O>{O::classified, O::classified, O::classified, O::classified}));
    EXPECT_EQ(asked, 1);
    // Games 1 and 3 each get an overwrite, and game 4 gets never, so three questions are asked and
    // game 4 is copied.
    EXPECT_EQ(run(book, records, {A::overwrite, A::overwrite, A::never_overwrite}, asked),
              (std::vector<O>{O::classified, O::classified, O::classified, O::copied}));
    EXPECT_EQ(asked, 3);
    // The script runs out at game 3, whose question then answers cancelled and ends the run after
    // two questions.
    EXPECT_EQ(run(book, records, {A::overwrite}, asked), (std::vector<O>{O::classified, O::classified, O::cancelled}));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(run(book, records, {}, asked), (std::vector<O>{O::cancelled}));
}

TEST(ClassifyFiles, SetUpDamagedAndOverlongGamesAreCopiedAsStored)
{
    const openings::BookFile book = shipped_book();
    // board[0] is the start position, from which the e2-e4 move code is taken.
    const chess::Position start = board_after("")->board[0];
    const std::uint8_t e4 = test::move_code(start, "e2-e4");
    // The record is built with only e4, and its last argument is set to true. This case expects to
    // be copied without classification.
    auto setup = stored_record({e4}, 0, true);
    auto cut = stored_record({e4});
    // Dropping the last byte leaves a record that is expected to be reported as damaged.
    cut.pop_back();
    // One move more than chess::stream_size is beyond what the classifier models.
    const auto overlong = stored_record(std::vector<std::uint8_t>(chess::stream_size + 1, e4));
    FileClassifier classifier(book, 40);
    EcoOverwriteAnswers answers;
    int asked = 0;
    const EcoQuestion question = [&] {
        ++asked;
        return EcoAnswer::always_overwrite;
    };
    const std::vector<std::pair<std::vector<std::uint8_t>, ClassifyOutcome>> cases = {
        {setup, ClassifyOutcome::copied},
        {cut, ClassifyOutcome::damaged},
        {overlong, ClassifyOutcome::beyond_model},
        {std::vector<std::uint8_t>{1, 2, 3}, ClassifyOutcome::damaged},
    };
    // Each case must return its bytes unchanged, and none of them may reach the question, even
    // though it would answer always_overwrite.
    for (const auto& [stored, outcome] : cases) {
        const ClassifiedGame out = classifier.classify(stored, answers, question);
        EXPECT_EQ(out.outcome, outcome);
        EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end(), stored.begin(), stored.end()));
    }
    EXPECT_EQ(asked, 0);
    // An empty book finds nothing: the game is copied.
    korvane::testing::ScratchDir dir;
    // An empty .cbk file opens as a book with no records. The book is named without its extension,
    // as with ECOMast.
    korvane::testing::write_file(dir / "empty.cbk", "");
    auto opened = openings::BookFile::open((dir / "empty").string());
    ASSERT_TRUE(std::holds_alternative<openings::BookFile>(opened));
    FileClassifier none(std::get<openings::BookFile>(opened), 40);
    const auto plain = stored_record({e4});
    // With no record to find, a plain game is copied even though the answers object is reused.
    EXPECT_EQ(none.classify(plain, answers, question).outcome, ClassifyOutcome::copied);
}

}  // namespace
}  // namespace korvane::search
