// Damaged databases opened through the open command: a pair truncated,
// bit-flipped or overwritten, and damaged PGN text, are opened, paged and
// clicked. Every open either lists the games or shows a message; nothing
// crashes; the files never change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/list_events.h"
#include "database/list_pages.h"
#include "database/open_database.h"
#include "database_fixture.h"
#include "mutation.h"

namespace korvane::database {
namespace {

namespace fs = std::filesystem;
using korvane::testing::Mutator;
using korvane::testing::read_file;
using korvane::testing::write_file;
using namespace korvane::database::testing;

// Opens the file at path, and when it opened pages to the end and back and
// clicks a few rows; checks the message rule and that the files stay.
void open_and_use(Harness& h, const fs::path& path, const std::vector<fs::path>& files, Mutator& m,
                  const std::string& what) {
    // The bytes of every file are read before the open, so the comparison at the end can show
    // whether opening, paging or clicking wrote to any of them; before[k] belongs to files[k].
    std::vector<std::string> before;
    for (const fs::path& f : files) before.push_back(read_file(f));
    const OpenResult result = open_database(h.db, h.dw, h.options, path.string());
    // Each case builds a new Harness, so any message found in the headless window came from this
    // open; an open that fails without one fails the test.
    if (!result.opened) {
        EXPECT_FALSE(h.window.messages.empty()) << what;
    } else {
        // The four key codes go in this fixed order, and their results are dropped: only crashes
        // and the model tester's fatal checks matter here.
        for (int key : {35, 36, 34, 33}) (void)game_list_key_down(h.db, h.window, h.options, key);
        const int rows = static_cast<int>(h.db.model.rows().size());
        // Up to three clicks land on rows drawn from [0, rows) by the same Mutator, so a given
        // seed repeats the same clicks; an empty page gets no clicks.
        for (int k = 0; k < 3 && rows > 0; ++k) {
            (void)game_list_click(h.db, h.dw, *h.game, h.files, static_cast<int>(m.below(static_cast<std::size_t>(rows))),
                                  false);
        }
    }
    // Byte-for-byte comparison; `what` names the case in any failure.
    for (std::size_t k = 0; k < files.size(); ++k) EXPECT_EQ(read_file(files[k]), before[k]) << what;
}

TEST(DatabaseMutation, DamagedPairsOpenOrSayWhy) {
    // Every record gets a four-byte move list whose last byte runs 1..20 with k, and every third
    // record (k = 0, 3, 6, ...) also gets a comments block, so the files hold records both with
    // and without comments.
    std::vector<gf::CbfRecord> records = numbered_records(40);
    for (std::size_t k = 0; k < records.size(); ++k) {
        records[k].move_bytes = {12, 5, 7, static_cast<std::uint8_t>(1 + k % 20)};
        if (k % 3 == 0) records[k].comments_block = {255, 'a', 'b', 255};
    }
    korvane::testing::ScratchDir source;
    write_database(source / "db", records);
    const std::string cbf = read_file(source / "db.cbf");
    const std::string cbi = read_file(source / "db.cbi");
    // A fixed seed makes the whole list of damaged cases repeat from run to run.
    Mutator m(1501);
    const int cases = korvane::testing::mutation_cases(200);
    for (int i = 0; i < cases; ++i) {
        std::string data = cbf;
        std::string index = cbi;
        // i % 5 cycles through five kinds of damage; with 200 cases each kind runs 40 times.
        switch (i % 5) {
            case 0: m.truncate(data); break;
            case 1: m.truncate(index); break;
            case 2: m.flip_bits(data, 8); break;
            case 3: m.flip_bits(index, 3); break;
            // Overwriting hits either the game data or the index, picked at random.
            default: m.overwrite(m.chance(50) ? data : index, 8); break;
        }
        // A new harness per case gives a fresh scratch folder, an empty message list and a new
        // model tester.
        Harness h;
        write_file(h.path("db.cbf"), data);
        write_file(h.path("db.cbi"), index);
        open_and_use(h, h.path("db.cbf"), {h.path("db.cbf"), h.path("db.cbi")}, m, "pair case " + std::to_string(i));
        // Stops at the first failing case so that the log shows just one damaged input.
        if (HasFailure()) return;
    }
}

TEST(DatabaseMutation, DamagedPgnFilesOpenOrSayWhy) {
    std::string text;
    // Thirty games, each with tags, a comment, a variation and a NAG, so damage can land inside
    // each kind of construct.
    for (int k = 1; k <= 30; ++k) {
        text += "[Event \"E" + std::to_string(k) + "\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
                "1. e4 {c} e5 (1... c5 2. Nf3) 2. Nf3 $1 Nc6 1-0\n\n";
    }
    Mutator m(1601);
    const int cases = korvane::testing::mutation_cases(150);
    for (int i = 0; i < cases; ++i) {
        // Each case starts again from the undamaged text and then applies three damages in a row,
        // so they can stack, for example an insert that a later truncation cuts off.
        std::string damaged = text;
        for (int k = 0; k < 3; ++k) {
            switch (m.below(4)) {
                case 0: m.flip_bits(damaged, 4); break;
                // The inserted fragment is one of six: the opener of a tag, a comment or a
                // variation, a new Event tag at the start of a line, a lone carriage return, or a
                // NUL byte.
                case 1: m.insert(damaged, std::vector<std::string>{"[", "{", "(", "\n[Event \"", "\r", std::string(1, '\0')}[m.below(6)]); break;
                case 2: m.erase(damaged, 5); break;
                default: m.truncate(damaged); break;
            }
        }
        Harness h;
        write_file(h.path("games.pgn"), damaged);
        open_and_use(h, h.path("games.pgn"), {h.path("games.pgn")}, m, "pgn case " + std::to_string(i));
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace korvane::database
