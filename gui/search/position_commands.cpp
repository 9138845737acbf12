#include "search/position_commands.h"

#include "database/list_pages.h"
#include "database/record_copy.h"
#include "database/record_scan.h"
#include "gamefiles/cbf_files.h"
#include "openings/book_record.h"
#include "openings/classify_game.h"
#include "openings/opening_table.h"

#include <memory>
#include <variant>

namespace korvane::search {

namespace db_ = korvane::database;
namespace gf = korvane::gamefiles;

namespace {

constexpr const char* marking_line_games_text = "Marking games";

// How the marking step of "Load games" ended.
enum class LineMarking {
    marked,       // the games were marked
    not_marked,   // refused or stopped; the list's page can be read again
    base_unread,  // the open base could not be read (held by another writer, damaged): nor can its page
};

// The marking step of "Load games": the games of the open base that
// reach the record's placement are marked; panel 10 shows their number.
LineMarking mark_book_line_games(db_::GameDatabase& db, db_::DatabaseWindow& dw, const std::string& book_name,
                                 std::int32_t record)
{
    chess::WindowServices& window = dw.window;
    db_::DatabaseState& state = db.state;
    if (db.busy) return LineMarking::not_marked;
    PositionTarget target;
    target.scope = PositionScope::main_line;
    {
        auto opened = openings::BookFile::open(book_name);
        if (auto* message = std::get_if<std::string>(&opened)) {
            window.message_box(*message, openings::file_message_icon(*message));
            return LineMarking::not_marked;
        }
        const openings::BookFile& book = std::get<openings::BookFile>(opened);
        if (!book.read(record, target.key)) {
            window.message_box(openings::record_out_of_range_message(book, record), chess::MessageIcon::critical);
            return LineMarking::not_marked;
        }
        target.ply = openings::record_ply(target.key);
    }
    auto reader = db_::open_record_scan(db, window, state.database_name);
    if (!reader) return LineMarking::base_unread;
    const std::int64_t n = reader->index().game_count;
    if (static_cast<std::int64_t>(state.game_marks.size()) < n) state.game_marks.resize(static_cast<std::size_t>(n), false);
    PositionSearch search(target);
    db_::BadRecords bad;
    std::int64_t marked = 0;
    bool stopped = false;
    {
        chess::BusyPointer pointer(window);
        db_::LongOperation running(db);
        const db_::ProgressScale scale(n);
        dw.progress.set_progress_range(0, scale.maximum);
        dw.progress.set_progress_visible(true);
        window.set_status_panel(db_::activity_panel, marking_line_games_text);
        for (std::int64_t g = 1; g <= n; ++g) {
            window.process_events();
            if (dw.progress.stop_requested()) {
                dw.progress.clear_stop_request();
                stopped = true;
                break;
            }
            if (g % db_::write_progress_step == 0) dw.progress.set_progress_value(scale.value(g));
            auto stored = reader->stored(g);
            const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&stored);
            const GameTestResult tested = bytes != nullptr ? search.test(*bytes) : GameTestResult::error;
            if (tested == GameTestResult::error) bad.add(g);
            if (tested != GameTestResult::match) continue;
            state.game_marks[static_cast<std::size_t>(g - 1)] = true;
            ++marked;
        }
        dw.progress.set_progress_visible(false);
    }
    window.set_status_panel(db_::activity_panel, std::to_string(marked));
    bad.report(window);
    return stopped ? LineMarking::not_marked : LineMarking::marked;
}

}  // namespace

SearchOutcome run_position_search(db_::GameDatabase& db, db_::DatabaseWindow& dw, const chess::GameOptions& options,
                                  const chess::GameState& shown, PositionSearchKind kind, int position_search_mode, const std::string& chosen,
                                  const std::string& export_file, const db_::TargetDialog& dialog)
{
    const int mode = position_search_mode;
    auto search = std::make_shared<PositionSearch>(make_position_target(shown, kind, mode));
    const bool report_errors = options.stop_on_errors;
    SearchCommand command;
    command.test = [search, report_errors](SearchGame& game) {
        auto stored = game.records.stored(game.number);
        if (std::holds_alternative<std::string>(stored)) return report_errors ? GameVerdict::error : GameVerdict::no_match;
        switch (search->test(std::get<std::span<const std::uint8_t>>(stored))) {
        case GameTestResult::match: return GameVerdict::match;
        case GameTestResult::error: return report_errors ? GameVerdict::error : GameVerdict::no_match;
        case GameTestResult::no_match: break;
        }
        return GameVerdict::no_match;
    };
    command.no_matches_text = position_no_match_message(search->target().eco, mode);
    // No searching text: panel 10 shows the games found so far, rewritten at each match.
    command.activity = "";
    command.match_count_panel = database::activity_panel;
    command.match_count_step = 1;
    command.show_game_count = false;
    return run_search(db, dw, options, chosen, export_file, dialog, command);
}

db_::ExportOutcome load_book_line_games(db_::GameDatabase& db, db_::DatabaseWindow& dw,
                                        const chess::GameOptions& options, const std::string& book_name,
                                        std::int32_t record, const std::string& export_file,
                                        const db_::TargetDialog& dialog)
{
    // The reads of the open base and the target's checks and lock wait for
    // a writer at work one writer wait in all.
    gf::CommandWriterWait writer_wait;
    std::vector<bool>& marks = db.state.game_marks;
    std::fill(marks.begin(), marks.end(), false);
    if (openings::book_older_than_base(db.state.database_name, book_name)) dw.window.message_box(openings::book_older_message);
    const LineMarking marking = mark_book_line_games(db, dw, book_name, record);
    if (marking == LineMarking::base_unread) {
        // The page is not read again (that read would fail and say so a
        // second time): the rows shown lose their marks where they are.
        db.model.unmark_rows();
        return {};
    }
    db_::vscroll_change(db, dw.window, options);
    if (marking != LineMarking::marked) return {};
    // The question when the export file exists; cancelled, the games stay marked.
    const db_::TargetChoice choice = db_::choose_write_target(export_file, db_::type_cbf, db.state.database_name,
                                                              db.state.database_type, dialog);
    if (choice.refusal) dw.window.message_box(*choice.refusal);
    const auto& target = choice.target;
    if (!target) return {};
    // The export takes the marked games in list order: a list whose base
    // changed on disk since it was loaded is loaded again instead.
    const db_::ExportOutcome outcome =
        db_::export_games(db, dw, options, *target, db_::ListRows{0, 0, db_::ExportMode::marked});
    std::fill(marks.begin(), marks.end(), false);
    return outcome;
}

SearchOutcome run_classify_files(db_::GameDatabase& db, db_::DatabaseWindow& dw, const chess::GameOptions& options,
                                 const std::string& book_name, const std::string& chosen,
                                 const std::string& export_file, const db_::TargetDialog& dialog,
                                 const EcoQuestion& question)
{
    auto opened = openings::BookFile::open(book_name);
    if (auto* message = std::get_if<std::string>(&opened)) {
        dw.window.message_box(*message, openings::file_message_icon(*message));
        return {};
    }
    const auto book = std::make_shared<openings::BookFile>(std::move(std::get<openings::BookFile>(opened)));
    auto classifier = std::make_shared<FileClassifier>(*book, options.book_depth);
    auto answers = std::make_shared<EcoOverwriteAnswers>();
    auto last = std::make_shared<ClassifiedGame>();
    auto reported = std::make_shared<db_::BadRecords>();
    auto classified = std::make_shared<std::int64_t>(0);
    // The hourglass gives way to the normal pointer while the question is shown.
    const EcoQuestion ask = [&dw, question]() {
        dw.window.set_busy_pointer(false);
        const EcoAnswer answer = question ? question() : EcoAnswer::cancelled;
        dw.window.set_busy_pointer(true);
        return answer;
    };
    SearchCommand command;
    // Every game whose record decodes is written: the test classifies it
    // (or ends the run when the ECO question is closed), the write adds
    // what the test produced.
    command.test = [=, &dw](SearchGame& game) {
        auto stored = game.records.stored(game.number);
        if (std::holds_alternative<std::string>(stored)) return GameVerdict::error;
        const auto bytes = std::get<std::span<const std::uint8_t>>(stored);
        *last = classifier->classify(bytes, *answers, ask);
        switch (last->outcome) {
        case ClassifyOutcome::cancelled: return GameVerdict::cancel;
        // A damaged record does not decode: the frame leaves it out and names it with its bad games.
        case ClassifyOutcome::damaged: break;
        case ClassifyOutcome::beyond_model: reported->add(game.number, game.report_file); break;
        case ClassifyOutcome::classified:
            ++*classified;
            dw.window.set_status_panel(openings::result_panel, std::to_string(*classified));
            break;
        case ClassifyOutcome::copied: break;
        }
        return GameVerdict::match;
    };
    command.write = [last, book](SearchGame&, const CheckedAdd& add) { return add(last->bytes); };
    command.activity = classifying_games_text;
    command.match_count_panel = 0;
    SearchOutcome outcome = run_search(db, dw, options, chosen, export_file, dialog, command);
    // A closed ECO question ends the command without a final message.
    if (!outcome.cancelled) reported->report(dw.window);
    return outcome;
}

}  // namespace korvane::search
