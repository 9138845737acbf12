// "Search position from CBF files", "Search pawn structure" and "Classify
// all games from CBF file" in the window: the file dialog, the target
// question and the ECO question answered by presenters; the games found
// exported byte for byte and the target opened.
#include <QAction>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

#include <fstream>

#include "database/list_columns.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "frm_options.h"
#include "main_window_fixture.h"
#include "pgn/pgn_import.h"
#include "search/position_search.h"
#include "write_dialogs.h"

namespace korvane::mainwindow {
namespace {

using test::Window;
namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;

// Imports PGN text into the pair base.
void import_games(const fs::path& folder, const fs::path& base, const std::string& text) {
    const fs::path file = folder / "games.pgn";
    {
        // Binary mode keeps the "\n" endings as written, and the inner scope closes the stream so
        // the file is complete before convert_pgn reads it.
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    pgn::ImportRequest request;
    request.pgn_file = file;
    request.private_folder = folder;
    request.output_base = base;
    // ASSERT in a helper returning void leaves only this helper, so a failed import marks the test
    // failed while the caller goes on.
    ASSERT_GT(pgn::convert_pgn(request, window, progress).games_written, 0);
}

// Builds one PGN game with just enough tags; the ECO tag appears only when a code is given. For
// example, game("1. d4 d5") gives the four tags, a blank line, "1. d4 d5 *" and a blank line that
// parts it from the next game, so games can be joined with +.
std::string game(const std::string& moves, const std::string& eco = "") {
    std::string text = "[Event \"Club\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n";
    if (!eco.empty()) text += "[ECO \"" + eco + "\"]\n";
    return text + "\n" + moves + " *\n\n";
}

// The stored records of a pair.
std::vector<std::vector<std::uint8_t>> records_of(const fs::path& base) {
    // On a pair whose index can't be read the test is marked failed and an empty list comes back,
    // so the size checks that follow fail instead of reading records.
    std::vector<std::vector<std::uint8_t>> out;
    gf::CbfCodecState codec;
    auto index = gf::read_cbi_index_file(codec, base);
    EXPECT_TRUE(std::holds_alternative<gf::CbiIndex>(index));
    if (!std::holds_alternative<gf::CbiIndex>(index)) return out;
    gf::CbfRecordReader reader;
    EXPECT_FALSE(reader.open(codec, base).has_value());
    // Game numbers run from 1 to game_count inclusive. Each stored record is copied out byte for
    // byte, so games can be compared between the source and the target exactly as written.
    for (std::int64_t n = 1; n <= reader.game_count(); ++n) {
        const auto span = std::get<std::span<const std::uint8_t>>(reader.stored(n));
        out.emplace_back(span.begin(), span.end());
    }
    return out;
}

// Installs the given dialog presenters for the lifetime of the object and puts back the ones that
// were in place, so later tests get the dialogs they had before.
struct FilePresenters {
    explicit FilePresenters(WriteDialogPresenters files) : previous(setWriteDialogPresenters(std::move(files))) {}
    ~FilePresenters() { setWriteDialogPresenters(previous); }
    WriteDialogPresenters previous;
};

TEST(PositionSearchCommands, PositionAndPawnSearchesExportTheGamesFound) {
    Window w;
    ASSERT_TRUE(w.win->mnuSearchPosition->isEnabled());
    ASSERT_TRUE(w.win->mnuSearchPawn->isEnabled());
    const fs::path base = w.dir / "club";
    const fs::path target = w.dir / "found";
    import_games(w.dir.path(), base,
                 game("1. e4 e5 2. Nf3 Nc6") + game("1. d4 d5") + game("1. Nf3 Nc6 2. e4 e5") +
                     game("1. e4 e5 2. Bc4 Bc5"));
    // Indices 0 to 3 follow the order of the games in the PGN text.
    const auto source = records_of(base);
    ASSERT_EQ(source.size(), 4u);
    // The default target base of the games a run finds.
    w.win->options().export_file = target.string();
    w.win->options().position_search_mode = 4;
    // The club base open, the board after 1.e4 e5 2.Nf3 Nc6.
    const auto show_target = [&] {
        ASSERT_TRUE(w.win->open_database(base.string() + ".cbf"));
        w.startFrom("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        // Marks the shown position as reached after four half-moves, the length of 1.e4 e5 2.Nf3
        // Nc6.
        w.g().board[0].level_ply = 4;
    };
    show_target();
    const chess::Position shown = w.g().level();

    int dialogs = 0;
    WriteDialogPresenters files;
    // Stands in for the file dialog: it checks its title, its two filters, the chosen filter and
    // an empty first entry, then picks the club base without user input.
    files.search_file = [&](QWidget*, const QString& title, const QString&, const QStringList& filters, int index,
                            const QString& first) {
        ++dialogs;
        EXPECT_EQ(title, QStringLiteral("Select files to search in"));
        EXPECT_EQ(filters.size(), 2);
        EXPECT_EQ(index, 1);
        EXPECT_TRUE(first.isEmpty());  // no "*.*" that Return would take as a file
        return std::optional<QString>(QString::fromStdString(base.string() + ".cbf"));
    };
    // Always answers Overwrite, so each run replaces what the target held.
    files.target = [](QWidget*, const database::TargetQuestion&, const QString&) {
        return database::TargetReply{database::TargetAnswer::overwrite, {}};
    };
    FilePresenters installed(files);
    w.win->mnuSearchPosition->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w.win->database_name(), target.string());
    ASSERT_FALSE(w.messages.texts.empty());
    EXPECT_EQ(w.messages.texts.back(), "2 games saved to " + target.string());
    // Game 1 reaches the position directly and game 3 by transposition (1.Nf3 Nc6 2.e4 e5). Game 2
    // (1.d4) and game 4 (2.Bc4) don't, and the two copies keep the stored bytes.
    EXPECT_EQ(records_of(target), (std::vector<std::vector<std::uint8_t>>{source[0], source[2]}));
    EXPECT_EQ(w.g().level(), shown);  // the board is the one searched for

    // The pawn search also finds the game with the bishops.
    show_target();
    // The pawn search also takes game 4, whose pawns after 1.e4 e5 2.Bc4 Bc5 stand as in the
    // target, so three games are found: 0, 2 and 3.
    w.win->mnuSearchPawn->trigger();
    EXPECT_EQ(w.messages.texts.back(), "3 games saved to " + target.string());
    EXPECT_EQ(records_of(target), (std::vector<std::vector<std::uint8_t>>{source[0], source[2], source[3]}));

    // Nothing found in mode 1 with another code: the target stays.
    import_games(w.dir.path(), base, game("1. e4 e5 2. Nf3 Nc6", "C44"));
    // The base now holds one game, coded C44, that reaches the target.
    show_target();
    // With mode 1 the search is limited by the shown game's code; B20 leaves the C44 game out,
    // nothing is written, and the target keeps the three records of the pawn search.
    w.g().header.hdr_eco = "B20";
    w.win->options().position_search_mode = 1;
    w.win->mnuSearchPosition->trigger();
    // The expected text is built by the same search helpers, so the check follows their wording.
    EXPECT_EQ(w.messages.texts.back(), search::position_no_match_message(search::position_eco_window("B20", 1), 1));
    EXPECT_EQ(records_of(target).size(), 3u);

    // A new game has no code: mode 1 limits nothing and finds the game.
    show_target();
    w.g().header.hdr_eco.clear();
    w.win->mnuSearchPosition->trigger();
    // With no code to limit by, the single C44 game matches and overwrites the target, leaving one
    // record.
    EXPECT_EQ(w.messages.texts.back(), "1 games saved to " + target.string());
    EXPECT_EQ(records_of(target).size(), 1u);
    // Where nothing reaches the position, the message names the codes searched.
    show_target();
    w.g().header.hdr_eco.clear();
    // The position after 1.d4, Black to move, one ply in. The only stored game opens 1.e4, so it
    // never gets there, and the message names the full range A00-E99 as the codes searched.
    w.startFrom("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1");
    w.g().board[0].level_ply = 1;
    w.win->mnuSearchPosition->trigger();
    EXPECT_EQ(w.messages.texts.back(), "No matches found\r\n\r\nCurrent search criteria: A00-E99\r\n");
}

TEST(PositionSearchCommands, ClassifyAllGamesWithTheEcoQuestion) {
    Window w;
    ASSERT_TRUE(w.win->mnuClassifyAll->isEnabled());
    const fs::path base = w.dir / "club";
    const fs::path target = w.dir / "classified";
    import_games(w.dir.path(), base,
                 game("1. e4 e5 2. Nf3 Nc6 3. Bb5", "B20") + game("1. d4 Nf6 2. c4 e6") +
                     game("1. e4 c5 2. Nf3 d6", "A00"));
    const auto source = records_of(base);
    w.win->options().export_file = target.string();
    const auto open_club = [&] {
        ASSERT_TRUE(w.win->open_database(base.string() + ".cbf"));
        // The ECO book that classification reads; it is set again with the base because each run
        // opens its target.
        w.win->set_book_name(std::string(KORVANE_SOURCE_DATA_DIR) + "/books/ECOMast");
    };
    WriteDialogPresenters files;
    files.search_file = [&](QWidget*, const QString& title, const QString&, const QStringList&, int,
                            const QString&) {
        EXPECT_EQ(title, QStringLiteral("Select files to classify"));
        return std::optional<QString>(QString::fromStdString(base.string() + ".cbf"));
    };
    files.target = [](QWidget*, const database::TargetQuestion&, const QString&) {
        return database::TargetReply{database::TargetAnswer::overwrite, {}};
    };
    int asked = 0;
    EcoAnswer answer;
    // Counts how often the ECO question is shown and gives whatever answer the current section has
    // set.
    files.eco_question = [&](QWidget*) {
        ++asked;
        return answer;
    };
    FilePresenters installed(files);

    // "Never overwrite": the games with a code are copied as stored.
    answer = EcoAnswer{false, false, false, true};
    open_club();
    w.win->mnuClassifyAll->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.messages.texts.back(), "3 games saved to " + target.string());
    auto written = records_of(target);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], source[0]);
    // Game 2 had no code, so classifying it changes its bytes. Games 1 and 3 keep their stored B20
    // and A00 even though neither fits its moves.
    EXPECT_NE(written[1], source[1]);
    EXPECT_EQ(written[2], source[2]);

    // Closing the question ends the run and leaves the target as it was.
    answer = EcoAnswer{};
    asked = 0;
    open_club();
    w.win->mnuClassifyAll->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(records_of(target), written);

    // "Always overwrite": asked once, every game classified.
    answer = EcoAnswer{false, true, true, false};
    asked = 0;
    open_club();
    w.win->mnuClassifyAll->trigger();
    EXPECT_EQ(asked, 1);
    const auto all = records_of(target);
    ASSERT_EQ(all.size(), 3u);
    // With overwrite, the codes B20 and A00, which don't fit the moves, are replaced, so both
    // records change.
    EXPECT_NE(all[0], source[0]);
    EXPECT_NE(all[2], source[2]);

    // Without a book: its message and nothing else.
    w.win->set_book_name((w.dir / "nobook").string());
    w.win->mnuClassifyAll->trigger();
    EXPECT_NE(w.messages.texts.back().find("Cannot find file:"), std::string::npos);
}

TEST(PositionSearchCommands, NewFileStaysTheTargetOfLaterRuns) {
    Window w;
    const fs::path base = w.dir / "club";
    const fs::path first = w.dir / "export";
    const fs::path chosen = w.dir / "hs1";
    import_games(w.dir.path(), base, game("1. e4 e5 2. Nf3 Nc6") + game("1. d4 d5") + game("1. Nf3 Nc6 2. e4 e5"));
    w.win->options().export_file = first.string();
    w.win->options().position_search_mode = 4;
    const auto show_target = [&] {
        ASSERT_TRUE(w.win->open_database(base.string() + ".cbf"));
        w.startFrom("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        w.g().board[0].level_ply = 4;
    };
    std::vector<std::string> asked_about;
    database::TargetReply reply;
    WriteDialogPresenters files;
    files.search_file = [&](QWidget*, const QString&, const QString&, const QStringList&, int, const QString&) {
        return std::optional<QString>(QString::fromStdString(base.string() + ".cbf"));
    };
    // Records the base each question names and checks that the export file passed in matches it.
    // The first run asks nothing because the default target doesn't exist yet, so only the second
    // run is recorded.
    files.target = [&](QWidget*, const database::TargetQuestion& question, const QString& export_file) {
        asked_about.push_back(question.export_base);
        EXPECT_EQ(export_file.toStdString(), question.export_base);
        return reply;
    };
    files.eco_question = [](QWidget*) { return EcoAnswer{false, false, false, true}; };
    FilePresenters installed(files);

    // The first run makes the default target; the second asks about it and
    // the answer "New file" chooses hs1.
    show_target();
    w.win->mnuSearchPosition->trigger();
    ASSERT_EQ(records_of(first).size(), 2u);
    // "New file" with hs1 makes hs1 the target of this run and, as checked below, the new
    // export_file option.
    reply = database::TargetReply{database::TargetAnswer::new_file, chosen.string()};
    show_target();
    w.win->mnuSearchPosition->trigger();
    EXPECT_EQ(asked_about, std::vector<std::string>{first.string()});
    EXPECT_EQ(w.messages.texts.back(), "2 games saved to " + chosen.string());
    EXPECT_EQ(w.win->options().export_file, chosen.string());

    // The next search asks about hs1, and Append adds to it.
    reply = database::TargetReply{database::TargetAnswer::append, {}};
    show_target();
    w.win->mnuSearchPosition->trigger();
    EXPECT_EQ(asked_about.back(), chosen.string());
    EXPECT_EQ(w.messages.texts.back(), "2 games appended to " + chosen.string());
    EXPECT_EQ(records_of(chosen).size(), 4u);
    EXPECT_EQ(records_of(first).size(), 2u);

    // So does the classification of a file; when its message shows, the
    // list of the classified games already shows their codes whole.
    ASSERT_TRUE(w.win->open_database(base.string() + ".cbf"));
    w.win->set_book_name(std::string(KORVANE_SOURCE_DATA_DIR) + "/books/ECOMast");
    int codes_checked = 0;
    // Wraps the current message-box presenter. When the run's message shows, it measures each code
    // in the list's ECO column against the column width, then passes the request on to the
    // presenter it replaced. The lambda captures quiet by reference, and quiet holds that
    // presenter by the time a message shows.
    const platform::MessageBoxPresenter quiet = platform::setMessageBoxPresenter(
        [&](QWidget* parent, const platform::MessageBoxRequest& request) {
            const QAbstractItemModel* list = w.win->list_model;
            const QFontMetrics metrics(w.win->ListView1->font());
            for (int row = 0; row < list->rowCount(); ++row) {
                const QString code = list->index(row, database::col_eco).data().toString();
                // Only codes longer than three characters are measured; codes_checked proves that
                // at least one was.
                if (code.size() <= 3) continue;
                ++codes_checked;
                EXPECT_LT(metrics.horizontalAdvance(code), w.win->ListView1->columnWidth(database::col_eco))
                    << code.toStdString();
            }
            return quiet(parent, request);
        });
    w.win->mnuClassifyAll->trigger();
    platform::setMessageBoxPresenter(quiet);
    EXPECT_GT(codes_checked, 0);
    EXPECT_EQ(asked_about.back(), chosen.string());
    EXPECT_EQ(w.messages.texts.back(), "3 games appended to " + chosen.string());
    // The three classified games are appended after the four already there, giving seven.
    EXPECT_EQ(records_of(chosen).size(), 7u);
    EXPECT_EQ(records_of(first).size(), 2u);

    // Options shows the target chosen.
    QString shown;
    // Reads the target shown in Options and cancels, so no option changes; the box shows the base
    // name with ".cbf" added.
    const OptionsPresenter previous = setOptionsPresenter([&](frmOptions& d) {
        shown = d.Text23->text();
        d.cmdCancel_Click();
    });
    w.win->mnuOptions->trigger();
    setOptionsPresenter(previous);
    EXPECT_EQ(shown.toStdString(), chosen.string() + ".cbf");
}

}  // namespace
}  // namespace korvane::mainwindow
