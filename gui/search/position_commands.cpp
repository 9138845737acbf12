#include "search/position_commands.h"

#include "database/record_scan.h"
#include "openings/classify_game.h"

#include <memory>
#include <variant>

namespace korvane::search {

namespace db_ = korvane::database;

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
    // Every game is written: the test classifies it (or ends the run when
    // the ECO question is closed), the write adds what the test produced.
    command.test = [=, &dw](SearchGame& game) {
        auto stored = game.records.stored(game.number);
        if (std::holds_alternative<std::string>(stored)) return GameVerdict::error;
        const auto bytes = std::get<std::span<const std::uint8_t>>(stored);
        *last = classifier->classify(bytes, *answers, ask);
        switch (last->outcome) {
        case ClassifyOutcome::cancelled: return GameVerdict::cancel;
        case ClassifyOutcome::damaged:
        case ClassifyOutcome::beyond_model: reported->add(game.number); break;
        case ClassifyOutcome::classified:
            ++*classified;
            dw.window.set_status_panel(openings::result_panel, std::to_string(*classified));
            break;
        case ClassifyOutcome::copied: break;
        }
        return GameVerdict::match;
    };
    command.write = [last, book](SearchGame&, gamefiles::CbfPairWriter& writer) -> std::optional<std::string> {
        if (!writer.fits(1, static_cast<std::int64_t>(last->bytes.size())))
            return gamefiles::index_limit_failure(writer.base());
        return writer.add_record(last->bytes);
    };
    command.activity = classifying_games_text;
    command.match_count_panel = 0;
    SearchOutcome outcome = run_search(db, dw, options, chosen, export_file, dialog, command);
    // A closed ECO question ends the command without a final message.
    if (!outcome.cancelled) reported->report(dw.window);
    return outcome;
}

}  // namespace korvane::search
