// The database commands that write, run without a window for tests:
//   db-export <base> <target> <answer> [order|-] [marked]   copies list rows (all, or the marked games)
//   db-delete <base> <game>                                  deletes one game
//   db-delete-marked <base> <marked>                         deletes the marked games
//   db-clean <base> comments|variants|all                    cleans the base
//   db-merge <chosen> <target> <answer>                      merges (chosen may name "$")
//   db-save-as <open path> <chosen>                          saves the open database under a new name
//   db-save-game <base> <game> <target path>                 appends a game of base to the target
//   db-list <base>                                           opens the base and prints every row of its list
//   db-search <base> <player> <target>                       header search of base for the player into a
//                                                            new target base
// <answer> is what frmMessage answers when the target exists: overwrite,
// append, cancel or new:<base>. order and marked are comma-separated game
// numbers (the list order; the marked games). Every question is answered
// Yes. Environment: KORVANE_CRASH_AFTER_STEP=k ends the program after the
// k-th file step of a replacement; KORVANE_PAUSE_AFTER_STEP=k prints
// "paused" after the k-th step and goes on when standard input ends (the
// command then holds the base while another runs); KORVANE_PAUSE_AT_OPEN=k
// does the same at the k-th step of opening a pair for reading (odd steps:
// the index is open, the data file not yet; even steps: the pair is open and
// checked); KORVANE_OPEN_STEP_DELAY_US=n sleeps n microseconds at each of
// those steps (widening the moments a writer may act in);
// KORVANE_PAUSE_AT_LOCK=k pauses the same way at the k-th try to take a
// writer's lock (a try after the first shows that another holds it: the
// command is waiting for it); KORVANE_LOCK_WAIT_MS=n is how long a writer
// waits for another writer of its base; KORVANE_STOP_AFTER=k gives the stop
// command after k polls. Messages are printed as "message: ..." lines.
#include "database_commands.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "chess/game_state.h"
#include "database/clean_database.h"
#include "database/export_games.h"
#include "database/merge_databases.h"
#include "database/open_database.h"
#include "database/save_game.h"
#include "database/list_pages.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/file_replacing.h"
#include "gamefiles/game_loader.h"
#include "gamefiles/writer_lock.h"
#include "pgn/conversion_services.h"
#include "search/header_search.h"

namespace korvane::driver {

namespace {

namespace fs = std::filesystem;
using database::DatabaseWindow;
using database::GameDatabase;

std::vector<std::int64_t> numbers(const std::string& list) {
    std::vector<std::int64_t> values;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty()) values.push_back(std::atoll(item.c_str()));
    }
    return values;
}

database::TargetDialog answering(const std::string& answer) {
    return [answer](const database::TargetQuestion& question) {
        std::cout << "question: " << question.text << "\n";
        database::TargetReply reply;
        if (answer == "overwrite") reply.answer = database::TargetAnswer::overwrite;
        if (answer == "append") reply.answer = database::TargetAnswer::append;
        if (answer.rfind("new:", 0) == 0) {
            reply.answer = database::TargetAnswer::new_file;
            reply.new_base = answer.substr(4);
        }
        return reply;
    };
}

struct Session {
    chess::HeadlessWindow window;
    pgn::HeadlessConversionServices progress;
    DatabaseWindow dw{window, progress};
    GameDatabase db;
    chess::GameOptions options;

    explicit Session(const fs::path& near) {
        db.private_folder = near.parent_path() / ".korvane-private";
        fs::create_directories(db.private_folder);
        if (const char* stop = std::getenv("KORVANE_STOP_AFTER")) progress.stop_after_polls = std::atoi(stop);
        window.yes_no_answers.assign(16, true);
    }
    ~Session() {
        for (const std::string& question : window.questions) std::cout << "asked: " << question << "\n";
        for (const std::string& message : window.messages) std::cout << "message: " << message << "\n";
    }
    bool open(const std::string& path) {
        const std::size_t asked = window.messages.size();
        database::open_database(db, dw, options, path);
        window.messages.resize(asked);  // the open's own messages are not the command's
        return database::database_loaded(db.state);
    }
    // Opening the database does not count for the crash hook.
    void arm_crash_hook() { arm_step_hooks(); }
};

// Prints "paused" and waits until standard input ends.
void pause_here() {
    std::cout.flush();
    (void)!::write(1, "paused\n", 7);
    char ignored[64];
    while (::read(0, ignored, sizeof ignored) > 0) {
    }
}

}  // namespace

void arm_step_hooks() {
    if (const char* wait = std::getenv("KORVANE_LOCK_WAIT_MS")) {
        gamefiles::set_pair_lock_wait(std::chrono::milliseconds(std::atoll(wait)));
    }
    static int steps = 0;
    static int crash_limit = 0;
    static int pause_limit = 0;
    static int open_steps = 0;
    static int open_pause = 0;
    if (const char* crash = std::getenv("KORVANE_CRASH_AFTER_STEP")) crash_limit = std::atoi(crash);
    if (const char* pause = std::getenv("KORVANE_PAUSE_AFTER_STEP")) pause_limit = std::atoi(pause);
    if (const char* pause = std::getenv("KORVANE_PAUSE_AT_OPEN")) open_pause = std::atoi(pause);
    static int lock_tries = 0;
    static int lock_pause = 0;
    if (const char* pause = std::getenv("KORVANE_PAUSE_AT_LOCK")) lock_pause = std::atoi(pause);
    if (lock_pause > 0) {
        gamefiles::set_lock_opened_hook([] {
            if (++lock_tries == lock_pause) pause_here();
        });
    }
    static long open_delay_us = 0;
    if (const char* delay = std::getenv("KORVANE_OPEN_STEP_DELAY_US")) open_delay_us = std::atol(delay);
    if (open_pause > 0 || open_delay_us > 0) {
        gamefiles::set_pair_open_hook([] {
            if (++open_steps == open_pause) pause_here();
            if (open_delay_us > 0) ::usleep(static_cast<useconds_t>(open_delay_us));
        });
    }
    if (crash_limit == 0 && pause_limit == 0) return;
    gamefiles::set_file_step_hook([] {
        ++steps;
        if (steps == crash_limit) ::_exit(9);
        if (steps == pause_limit) pause_here();
    });
}

int run_database_command(const std::vector<std::string>& args) {
    const std::string& command = args[0];
    if (command == "db-export" && args.size() >= 4) {
        Session s(args[1]);
        if (!s.open(args[1] + ".cbf")) return 1;
        if (args.size() >= 5 && args[4] != "-") {
            const auto order = numbers(args[4]);
            s.db.state.list_columns.assign(order.begin(), order.end());
        }
        s.arm_crash_hook();
        database::ExportOutcome outcome;
        if (args.size() >= 6) {
            for (const std::int64_t g : numbers(args[5])) {
                if (g >= 1 && g <= s.db.state.game_count) s.db.state.game_marks[static_cast<std::size_t>(g - 1)] = true;
            }
            outcome = database::export_marked_games(s.db, s.dw, s.options, args[2], answering(args[3]));
        } else {
            outcome = database::export_game_range(s.db, s.dw, s.options, args[2], answering(args[3]), 0, 0);
        }
        std::cout << "games written " << outcome.added << "\n";
        return outcome.ran ? 0 : 1;
    }
    if (command == "db-delete" && args.size() == 3) {
        Session s(args[1]);
        if (!s.open(args[1] + ".cbf")) return 1;
        s.arm_crash_hook();
        return database::delete_game(s.db, s.dw, s.options, std::atoll(args[2].c_str())) ? 0 : 1;
    }
    if (command == "db-delete-marked" && args.size() == 3) {
        Session s(args[1]);
        if (!s.open(args[1] + ".cbf")) return 1;
        for (const std::int64_t g : numbers(args[2])) {
            if (g >= 1 && g <= s.db.state.game_count) s.db.state.game_marks[static_cast<std::size_t>(g - 1)] = true;
        }
        s.arm_crash_hook();
        return database::delete_marked_games(s.db, s.dw, s.options) ? 0 : 1;
    }
    if (command == "db-clean" && args.size() == 3) {
        Session s(args[1]);
        if (!s.open(args[1] + ".cbf")) return 1;
        s.arm_crash_hook();
        const bool comments = args[2] == "comments" || args[2] == "all";
        const bool variants = args[2] == "variants" || args[2] == "all";
        return database::clean_database(s.db, s.dw, s.options, comments, variants) ? 0 : 1;
    }
    if (command == "db-merge" && args.size() == 4) {
        Session s(args[2]);
        s.arm_crash_hook();
        const auto outcome = database::merge_databases(s.db, s.dw, s.options, args[1], args[2], answering(args[3]));
        std::cout << "games merged " << outcome.added << "\n";
        return outcome.written ? 0 : 1;
    }
    if (command == "db-save-as" && args.size() == 3) {
        Session s(args[2]);
        if (!s.open(args[1])) return 1;
        s.arm_crash_hook();
        return database::save_database_as(s.db, s.dw, s.options, args[2]) ? 0 : 1;
    }
    if (command == "db-save-game" && args.size() == 4) {
        Session s(args[3]);
        chess::GameState game;
        game.window = &s.window;
        gamefiles::GameFilesState files;
        files.private_folder = s.db.private_folder;
        if (!gamefiles::load_cbf_game(game, files, args[1], std::atoll(args[2].c_str())).loaded) return 1;
        s.window.messages.clear();
        s.arm_crash_hook();
        database::SaveGameDialogs dialogs;
        const std::string target = args[3];
        dialogs.choose_new_file = [target]() -> std::optional<std::string> { return target; };
        dialogs.edit_header = [] { return true; };
        return database::save_game(s.db, s.dw, s.options, game, dialogs) ? 0 : 1;
    }
    if (command == "db-list" && args.size() == 2) {
        Session s(args[1]);
        s.arm_crash_hook();
        s.db.state.list_page_rows = 1000000;  // the whole list on one page
        if (!s.open(args[1] + ".cbf")) return 1;
        for (const database::ListRow& row : s.db.model.rows()) {
            std::cout << "row " << row.game;
            for (const std::string& text : row.texts) std::cout << "|" << text;
            std::cout << "\n";
        }
        std::cout << "games listed " << s.db.model.rows().size() << " of " << s.db.state.game_count << "\n";
        return s.db.model.rows().size() == static_cast<std::size_t>(s.db.state.game_count) ? 0 : 1;
    }
    if (command == "db-search" && args.size() == 4) {
        Session s(args[3]);
        s.arm_crash_hook();
        search::SearchCriteria criteria;
        criteria.search_player1 = args[2];
        const auto outcome = search::run_header_search(s.db, s.dw, s.options, args[1] + ".cbf", args[3],
                                                       answering("cancel"), criteria, false);
        std::cout << "games found " << outcome.matches << "\n";
        return outcome.written ? 0 : 1;
    }
    return -1;
}

}  // namespace korvane::driver
