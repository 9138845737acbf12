// The commands that write, killed through the driver on a 10,000-game base:
// after each file step of a replacement, and by SIGKILL at random moments.
// The base then opens in the window with exactly the old games or exactly
// the new ones. A write that fails for the file size limit leaves it byte
// for byte. A base the user may not write is refused and left alone, a
// private base stays private, a linked base is rewritten where its links
// point, and links planted at the temporary names are not followed.
// Two programs writing one base: the second waits for the first, or is
// refused and writes nothing, and a writer killed while it holds the base
// leaves it writable.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "database_fixture.h"
#include "group_users.h"
#include "database/open_database.h"
#include "gamefiles/cbf_record_reader.h"

namespace korvane::database {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr int base_games = 10000;

std::vector<std::uint8_t> bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The player and source strings of every game of the pair, or the failure.
std::variant<std::vector<std::string>, std::string> players(const fs::path& base) {
    gf::CbfCodecState codec;
    auto index = gf::read_cbi_index_file(codec, base);
    if (auto* failure = std::get_if<std::string>(&index)) return *failure;
    gf::CbfRecordReader reader;
    if (auto failure = reader.open(codec, base)) return *failure;
    std::vector<std::string> names;
    for (std::int64_t g = 1; g <= reader.game_count(); ++g) {
        auto record = reader.read(codec, g);
        if (auto* failure = std::get_if<std::string>(&record)) return *failure;
        const auto& got = std::get<gf::CbfRecord>(record);
        names.push_back(got.player + "|" + got.source);
    }
    return names;
}

struct RunResult {
    int status = 0;
    std::string output;
};

// Runs the driver with args; environment additions env; the child's file
// size limit when limit > 0; killed after kill_after_us microseconds when
// that is not negative; with the rights of the user "nobody" when
// as_nobody (and the test runs as root).
RunResult run_driver(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                     long limit = 0, long kill_after_us = -1, bool as_nobody = false,
                     const korvane::testing::GroupUser* user = nullptr) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        for (const std::string& assignment : env) ::putenv(const_cast<char*>(assignment.c_str()));
        if (limit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit fsize{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            ::setrlimit(RLIMIT_FSIZE, &fsize);
        }
        if (as_nobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
        if (user != nullptr && !korvane::testing::become_group_user(*user)) ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(KORVANE_PGN_DRIVER)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (kill_after_us >= 0) {
        ::usleep(static_cast<useconds_t>(kill_after_us));
        ::kill(child, SIGKILL);
    }
    RunResult result;
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) result.output.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, &result.status, 0);
    return result;
}

// One command of the driver and the base it changes.
struct CrashCase {
    const char* name;
    std::vector<std::string> args;  // "{base}", "{dir}" replaced
    const char* changed;            // the base whose games are checked: "base" or "target"
};

class DatabaseCrash : public ::testing::TestWithParam<CrashCase> {
  protected:
    void SetUp() override {
        // The pristine files, written once per test.
        fs::create_directories(dir.path() / "pristine");
        auto records = numbered_records(base_games);
        for (std::size_t k = 0; k < records.size(); k += 3) records[k].source += " [Annotator]";
        write_database(pristine("base"), records);
        write_database(pristine("small"), numbered_records(37));
        write_database(pristine("target"), numbered_records(5));
    }
    fs::path pristine(const std::string& name) const { return dir.path() / "pristine" / name; }
    fs::path work(const std::string& name) const { return dir.path() / "work" / name; }
    void reset() {
        std::error_code ignored;
        fs::remove_all(dir.path() / "work", ignored);
        fs::create_directories(dir.path() / "work");
        for (const char* name : {"base", "small", "target"}) {
            fs::copy_file(gf::cbf_path(pristine(name)), work(std::string(name) + ".cbf"));
            fs::copy_file(gf::cbi_path(pristine(name)), work(std::string(name) + ".cbi"));
        }
    }
    std::vector<std::string> args() const {
        std::vector<std::string> out;
        for (std::string arg : GetParam().args) {
            for (const auto& [key, value] : {std::pair<std::string, std::string>{"{dir}", (dir.path() / "work").string()}}) {
                for (std::size_t at; (at = arg.find(key)) != std::string::npos;) arg.replace(at, key.size(), value);
            }
            out.push_back(arg);
        }
        return out;
    }
    fs::path changed() const { return work(GetParam().changed); }

    korvane::testing::ScratchDir dir;
};

TEST_P(DatabaseCrash, KilledAfterEachStepOrAtRandomLeavesTheOldOrTheNewGames) {
    reset();
    const auto old_games = std::get<std::vector<std::string>>(players(changed()));
    const RunResult clean_run = run_driver(args());
    ASSERT_TRUE(WIFEXITED(clean_run.status) && WEXITSTATUS(clean_run.status) == 0) << clean_run.output;
    auto fresh = players(changed());
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(fresh)) << std::get<std::string>(fresh);
    const auto new_games = std::get<std::vector<std::string>>(fresh);
    ASSERT_NE(new_games, old_games);

    const auto check = [&](const std::string& when) {
        // The window opens the base first, as a player would after the kill.
        {
            Harness window_side;
            const auto opened = open_database(window_side.db, window_side.dw, window_side.options,
                                              gf::cbf_path(changed()).string());
            ASSERT_TRUE(opened.opened) << when << ": " << opened.message;
            const auto count = static_cast<std::size_t>(window_side.db.state.game_count);
            EXPECT_TRUE(count == old_games.size() || count == new_games.size()) << when << ": " << count << " games";
        }
        auto now = players(changed());
        ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(now)) << when << ": " << std::get<std::string>(now);
        const auto& games = std::get<std::vector<std::string>>(now);
        EXPECT_TRUE(games == old_games || games == new_games) << when << ": " << games.size() << " games";
    };
    bool finished = false;
    for (int step = 1; step <= 12 && !finished; ++step) {
        reset();
        const RunResult run = run_driver(args(), {"KORVANE_CRASH_AFTER_STEP=" + std::to_string(step)});
        ASSERT_TRUE(WIFEXITED(run.status));
        finished = WEXITSTATUS(run.status) != 9;
        check("after step " + std::to_string(step));
    }
    EXPECT_TRUE(finished);

    // SIGKILL at 20 moments spread over a run (of about the clean run's length).
    reset();
    const auto start = std::chrono::steady_clock::now();
    run_driver(args());
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::mt19937 random(12);
    std::uniform_int_distribution<long> moment(0, std::max<long>(1, static_cast<long>(length.count())));
    for (int k = 0; k < 20; ++k) {
        reset();
        const long at = moment(random);
        run_driver(args(), {}, 0, at);
        check("killed after " + std::to_string(at) + " us");
    }
}

TEST_P(DatabaseCrash, AFailingWriteLeavesTheBaseByteForByte) {
    reset();
    const auto data = bytes_of(gf::cbf_path(changed()));
    const auto index = bytes_of(gf::cbi_path(changed()));
    // Too little for any new file of the commands (the smallest is a copy of 37 games).
    const long limit = 1000;
    const RunResult run = run_driver(args(), {}, limit);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_NE(run.output.find("Cannot write file:"), std::string::npos) << run.output;
    EXPECT_EQ(bytes_of(gf::cbf_path(changed())), data);
    EXPECT_EQ(bytes_of(gf::cbi_path(changed())), index);
    EXPECT_FALSE(fs::exists(gf::cbf_new_path(changed())));
    EXPECT_FALSE(fs::exists(gf::cbi_new_path(changed())));
}

// The files of the changed base in the work folder.
std::vector<fs::path> base_files(const fs::path& base) {
    return {fs::path(base.string() + ".cbf"), fs::path(base.string() + ".cbi")};
}

TEST_P(DatabaseCrash, ABaseTheUserMayNotWriteIsRefusedAndLeftAlone) {
    reset();
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.path() / "work", fs::perms::all);
    for (const fs::path& file : base_files(changed())) {
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    const auto data = bytes_of(gf::cbf_path(changed()));
    const auto index = bytes_of(gf::cbi_path(changed()));
    const RunResult run = run_driver(args(), {}, 0, -1, true);
    ASSERT_TRUE(WIFEXITED(run.status));
    if (WEXITSTATUS(run.status) == 126) GTEST_SKIP() << "cannot take the rights of an ordinary user";
    EXPECT_NE(run.output.find("message: File is read-only - cannot overwrite:\r\n" + base_files(changed())[0].string()),
              std::string::npos)
        << run.output;
    EXPECT_EQ(bytes_of(gf::cbf_path(changed())), data);
    EXPECT_EQ(bytes_of(gf::cbi_path(changed())), index);
}

TEST_P(DatabaseCrash, APrivateBaseStaysPrivate) {
    reset();
    for (const fs::path& file : base_files(changed())) {
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    const auto old_games = std::get<std::vector<std::string>>(players(changed()));
    const RunResult run = run_driver(args());
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
    EXPECT_NE(std::get<std::vector<std::string>>(players(changed())), old_games);
    for (const fs::path& file : base_files(changed())) {
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write) << file;
    }
}

TEST_P(DatabaseCrash, ALinkedBaseIsRewrittenAtItsTargetAndStaysALink) {
    reset();
    const fs::path real = dir.path() / "elsewhere";
    fs::create_directories(real);
    const std::string name = changed().filename().string();
    for (const fs::path& file : base_files(changed())) {
        fs::rename(file, real / file.filename());
        fs::create_symlink(real / file.filename(), file);
    }
    const auto old_games = std::get<std::vector<std::string>>(players(changed()));
    const RunResult run = run_driver(args());
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
    for (const fs::path& file : base_files(changed())) EXPECT_TRUE(fs::is_symlink(file)) << file;
    const auto new_games = std::get<std::vector<std::string>>(players(real / name));
    EXPECT_NE(new_games, old_games);
    EXPECT_EQ(std::get<std::vector<std::string>>(players(changed())), new_games);
    for (const char* leftover : {".cbf.new", ".cbi.new", ".cbi.pending"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(work(name + leftover)))) << leftover;
        EXPECT_FALSE(fs::exists(fs::symlink_status(real / (name + leftover)))) << leftover;
    }
}

TEST_P(DatabaseCrash, ALinkPlantedAtATemporaryNameIsNotFollowed) {
    reset();
    const fs::path victim = dir.path() / "victim";
    korvane::testing::write_file(victim, "keep me");
    const std::string name = changed().filename().string();
    for (const char* planted : {".cbf.new", ".cbi.new"}) fs::create_symlink(victim, work(name + planted));
    const RunResult run = run_driver(args());
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
    EXPECT_EQ(korvane::testing::read_file(victim), "keep me");
    EXPECT_TRUE(std::holds_alternative<std::vector<std::string>>(players(changed())));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DatabaseCrash,
    ::testing::Values(CrashCase{"Delete", {"db-delete", "{dir}/base", "5000"}, "base"},
                      CrashCase{"DeleteMarked", {"db-delete-marked", "{dir}/base", "1,2,3,9999"}, "base"},
                      CrashCase{"Clean", {"db-clean", "{dir}/base", "all"}, "base"},
                      CrashCase{"MergeOverwrite", {"db-merge", "{dir}/small.cbf", "{dir}/base", "overwrite"}, "base"},
                      CrashCase{"MergeAppend", {"db-merge", "{dir}/small.cbf", "{dir}/base", "append"}, "base"},
                      CrashCase{"ExportOverwrite", {"db-export", "{dir}/small", "{dir}/base", "overwrite"}, "base"},
                      CrashCase{"SaveGame", {"db-save-game", "{dir}/small", "7", "{dir}/base.cbf"}, "base"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- two programs writing one base ---------------------------------------------------

// A driver run in the background: its standard input is held open, so a
// command paused after a file step (KORVANE_PAUSE_AFTER_STEP) goes on only
// when resume() ends it.
class BackgroundDriver {
  public:
    BackgroundDriver(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const korvane::testing::GroupUser* user = nullptr) {
        if (::pipe2(input_, O_CLOEXEC) != 0 || ::pipe2(output_, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(input_[0], 0);
            ::dup2(output_[1], 1);
            for (const std::string& assignment : env) ::putenv(const_cast<char*>(assignment.c_str()));
            if (user != nullptr && !korvane::testing::become_group_user(*user)) ::_exit(126);
            std::vector<char*> argv{const_cast<char*>(KORVANE_PGN_DRIVER)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input_[0]);
        ::close(output_[1]);
    }
    BackgroundDriver(const BackgroundDriver&) = delete;
    BackgroundDriver& operator=(const BackgroundDriver&) = delete;
    ~BackgroundDriver() {
        if (child_ > 0 && !ended_) {
            ::kill(child_, SIGKILL);
            finish();
        }
    }
    // Reads the output until the command has paused; false when it ended first.
    bool wait_paused() {
        char chunk[4096];
        while (output.find("paused\n") == std::string::npos) {
            const ssize_t n = ::read(output_[0], chunk, sizeof chunk);
            if (n <= 0) return false;
            output.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }
    void resume() {
        if (input_[1] >= 0) ::close(input_[1]);
        input_[1] = -1;
    }
    void kill() { ::kill(child_, SIGKILL); }
    // Lets the program run to its end; its wait status.
    int finish() {
        resume();
        char chunk[4096];
        for (ssize_t n; (n = ::read(output_[0], chunk, sizeof chunk)) > 0;) {
            output.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(output_[0]);
        if (!ended_) ::waitpid(child_, &status_, 0);
        ended_ = true;
        return status_;
    }

    std::string output;

  private:
    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    pid_t child_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

bool succeeded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// How many messages the driver's output shows.
int message_count(const std::string& output) {
    int count = 0;
    for (std::size_t at = 0; (at = output.find("message: ", at)) != std::string::npos; ++at) ++count;
    return count;
}

// The commands of the two-writer runs, all writing work/base.
const std::vector<std::string> save_game_command{"db-save-game", "{dir}/small", "7", "{dir}/base.cbf"};
const std::vector<std::string> merge_append_command{"db-merge", "{dir}/small.cbf", "{dir}/base", "append"};
const std::vector<std::string> delete_command{"db-delete", "{dir}/base", "3"};
const std::vector<std::string> clean_command{"db-clean", "{dir}/base", "all"};
const std::vector<std::string> export_command{"db-export", "{dir}/small", "{dir}/base", "append"};

struct WriterPair {
    const char* name;
    std::vector<std::string> first;   // holds the base, paused after its first file step
    std::vector<std::string> second;  // runs meanwhile
};

// A small base and a smaller source in a work folder, made afresh for each run.
class WorkFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "pristine");
        write_database(dir.path() / "pristine" / "base", base_records());
        write_database(dir.path() / "pristine" / "small", numbered_records(small_games));
    }
    fs::path work(const std::string& name) const { return dir.path() / "work" / name; }
    void reset() {
        std::error_code ignored;
        fs::remove_all(dir.path() / "work", ignored);
        fs::create_directories(dir.path() / "work");
        for (const char* name : {"base", "small"}) {
            for (const char* extension : {".cbf", ".cbi"}) {
                fs::copy_file(dir.path() / "pristine" / (std::string(name) + extension),
                              work(std::string(name) + extension));
            }
        }
    }
    std::vector<std::string> with_dir(const std::vector<std::string>& command) const {
        std::vector<std::string> out;
        for (std::string arg : command) {
            for (std::size_t at; (at = arg.find("{dir}")) != std::string::npos;) {
                arg.replace(at, 5, (dir.path() / "work").string());
            }
            out.push_back(arg);
        }
        return out;
    }
    // The games of work/base after the commands ran alone, one after
    // another, on a fresh copy: what each does to the games' player and
    // source strings.
    static std::vector<std::string> games_after(const std::vector<std::vector<std::string>>& commands) {
        const auto names = [](const std::vector<gf::CbfRecord>& records) {
            std::vector<std::string> out;
            for (const auto& record : records) out.push_back(record.player + "|" + record.source);
            return out;
        };
        std::vector<std::string> games = names(base_records());
        const std::vector<std::string> small = names(numbered_records(small_games));
        for (const auto& command : commands) {
            if (command == save_game_command) {
                games.push_back(small[6]);
            } else if (command == merge_append_command || command == export_command) {
                games.insert(games.end(), small.begin(), small.end());
            } else if (command == delete_command) {
                games.erase(games.begin() + 2);
            } else if (command == clean_command) {
                for (std::string& game : games) {
                    if (const auto at = game.find(" [Annotator]"); at != std::string::npos) game.erase(at);
                }
            }
        }
        return games;
    }
    static std::vector<gf::CbfRecord> base_records() {
        auto records = numbered_records(40);
        for (std::size_t k = 0; k < records.size(); k += 3) records[k].source += " [Annotator]";
        return records;
    }
    static constexpr int small_games = 12;
    std::vector<std::string> games_now() const {
        auto games = players(work("base"));
        EXPECT_TRUE(std::holds_alternative<std::vector<std::string>>(games)) << std::get<std::string>(games);
        return std::holds_alternative<std::vector<std::string>>(games) ? std::get<std::vector<std::string>>(games)
                                                                       : std::vector<std::string>{};
    }
    // Nothing of a write is left beside the base: no new files, no pending index, no lock file.
    void expect_nothing_beside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path() / "work")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{".korvane-private", "base.cbf", "base.cbi", "small.cbf", "small.cbi"}));
    }

    korvane::testing::ScratchDir dir;
};

class TwoWriters : public WorkFolder, public ::testing::WithParamInterface<WriterPair> {};

TEST_P(TwoWriters, TheSecondIsRefusedAndTheFirstCompletes) {
    const auto first_alone = games_after({GetParam().first});
    reset();
    BackgroundDriver first(with_dir(GetParam().first), {"KORVANE_PAUSE_AFTER_STEP=1"});
    ASSERT_TRUE(first.wait_paused()) << first.output;
    const RunResult second = run_driver(with_dir(GetParam().second), {"KORVANE_LOCK_WAIT_MS=100"});
    EXPECT_FALSE(succeeded(second.status)) << second.output;
    EXPECT_NE(second.output.find("message: The database is being changed by another program: " +
                                 work("base.cbf").string()),
              std::string::npos)
        << second.output;
    // The refusal ends the command: nothing else is tried or shown.
    EXPECT_EQ(message_count(second.output), 1) << second.output;
    EXPECT_TRUE(succeeded(first.finish())) << first.output;
    EXPECT_EQ(games_now(), first_alone);
    expect_nothing_beside();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TwoWriters,
    ::testing::Values(WriterPair{"SaveGameThenDelete", save_game_command, delete_command},
                      WriterPair{"MergeAppendThenClean", merge_append_command, clean_command},
                      WriterPair{"DeleteThenExport", delete_command, export_command},
                      WriterPair{"CleanThenMergeAppend", clean_command, merge_append_command},
                      WriterPair{"ExportThenSaveGame", export_command, save_game_command}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The lock goes with the killed writer's process, whether it was appending
// (records after the end of data) or writing a new pair (new files beside).
class KilledWriter : public WorkFolder, public ::testing::WithParamInterface<WriterPair> {};

TEST_P(KilledWriter, LeavesTheBaseWritable) {
    const auto second_alone = games_after({GetParam().second});
    reset();
    {
        BackgroundDriver first(with_dir(GetParam().first), {"KORVANE_PAUSE_AFTER_STEP=1"});
        ASSERT_TRUE(first.wait_paused()) << first.output;
        first.kill();
        const int status = first.finish();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    const RunResult second = run_driver(with_dir(GetParam().second));
    EXPECT_TRUE(succeeded(second.status)) << second.output;
    EXPECT_EQ(games_now(), second_alone);
    expect_nothing_beside();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, KilledWriter,
    ::testing::Values(WriterPair{"SaveGameThenDelete", save_game_command, delete_command},
                      WriterPair{"DeleteThenExport", delete_command, export_command}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

using TwoWritersWaiting = WorkFolder;

TEST_F(TwoWritersWaiting, TheSecondWaitsForTheFirstAndThenWrites) {
    const auto both = games_after({save_game_command, merge_append_command});
    reset();
    BackgroundDriver first(with_dir(save_game_command), {"KORVANE_PAUSE_AFTER_STEP=1"});
    ASSERT_TRUE(first.wait_paused()) << first.output;
    // The second pauses at its second try of the base's lock: its first try
    // found the lock held, and it waits for the first writer.
    BackgroundDriver second(with_dir(merge_append_command),
                            {"KORVANE_LOCK_WAIT_MS=30000", "KORVANE_PAUSE_AT_LOCK=2"});
    ASSERT_TRUE(second.wait_paused()) << "the second writer did not wait: " << second.output;
    EXPECT_TRUE(succeeded(first.finish())) << first.output;
    EXPECT_TRUE(succeeded(second.finish())) << second.output;
    EXPECT_EQ(games_now(), both);
    expect_nothing_beside();
}

// Two saves and a merge append started together, as three windows would:
// every write that reports success is in the base, after its old games.
TEST_F(TwoWritersWaiting, WritersStartedTogetherEachAddTheirGamesOnce) {
    const auto old_games = games_after({});
    const auto saved = games_after({save_game_command});
    const auto merged = games_after({merge_append_command});
    reset();
    std::vector<std::unique_ptr<BackgroundDriver>> writers;
    for (const auto* command : {&save_game_command, &save_game_command, &merge_append_command}) {
        writers.push_back(std::make_unique<BackgroundDriver>(with_dir(*command), std::vector<std::string>{}));
    }
    std::vector<std::string> expected = old_games;
    for (std::size_t k = 0; k < writers.size(); ++k) {
        const int status = writers[k]->finish();
        ASSERT_TRUE(WIFEXITED(status)) << writers[k]->output;
        if (WEXITSTATUS(status) != 0) {
            EXPECT_NE(writers[k]->output.find("message: The database is being changed by another program: "),
                      std::string::npos)
                << writers[k]->output;
            continue;
        }
        const auto& added = k < 2 ? saved : merged;
        expected.insert(expected.end(), added.begin() + static_cast<std::ptrdiff_t>(old_games.size()), added.end());
    }
    auto games = games_now();
    ASSERT_GE(games.size(), old_games.size());
    EXPECT_TRUE(std::equal(old_games.begin(), old_games.end(), games.begin()));
    std::sort(games.begin(), games.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(games, expected);
    expect_nothing_beside();
}

// Clean holds the base from its check of the list: a game that another
// program saves while Clean waits for the base makes the list stale, and
// Clean refuses it instead of writing the listed games alone.
TEST_F(TwoWritersWaiting, CleanWaitingForTheBaseChecksItsListOnceItHoldsIt) {
    const auto saved = games_after({save_game_command});
    reset();
    BackgroundDriver first(with_dir(save_game_command), {"KORVANE_PAUSE_AFTER_STEP=1"});
    ASSERT_TRUE(first.wait_paused()) << first.output;
    // Clean has loaded its list and waits for the base: its first try of
    // the lock found it held, and it pauses at the second.
    BackgroundDriver clean(with_dir(clean_command),
                           {"KORVANE_LOCK_WAIT_MS=30000", "KORVANE_PAUSE_AT_LOCK=2"});
    ASSERT_TRUE(clean.wait_paused()) << "Clean did not wait: " << clean.output;
    EXPECT_TRUE(succeeded(first.finish())) << first.output;
    EXPECT_FALSE(succeeded(clean.finish())) << clean.output;
    EXPECT_NE(clean.output.find("changed on disk"), std::string::npos) << clean.output;
    EXPECT_EQ(games_now(), saved);
    expect_nothing_beside();
}

// Two names of one data file: a hard-linked pair, and a pair whose data file
// alone is a link to another base's. A game saved through either name stays
// in the base of that name, whatever is saved through the other.
struct SecondName {
    const char* name;
    void (*make)(const fs::path& base, const fs::path& second);
};

class TwoNames : public WorkFolder, public ::testing::WithParamInterface<SecondName> {};

TEST_P(TwoNames, AGameSavedThroughEitherNameKeepsTheOthersGames) {
    const auto first_saved = games_after({save_game_command});
    auto second_saved = games_after({});
    const gf::CbfRecord eighth = numbered_records(small_games)[7];
    second_saved.push_back(eighth.player + "|" + eighth.source);
    reset();
    GetParam().make(work("base"), work("second"));
    const RunResult first = run_driver(with_dir(save_game_command));
    EXPECT_TRUE(succeeded(first.status)) << first.output;
    // Game 8 of the source through the other name.
    const RunResult second = run_driver(with_dir({"db-save-game", "{dir}/small", "8", "{dir}/second.cbf"}));
    EXPECT_TRUE(succeeded(second.status)) << second.output;
    EXPECT_EQ(games_now(), first_saved);
    auto through_second = players(work("second"));
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(through_second))
        << std::get<std::string>(through_second);
    EXPECT_EQ(std::get<std::vector<std::string>>(through_second), second_saved);
    // And once more through the first name: both keep their games.
    EXPECT_TRUE(succeeded(run_driver(with_dir(save_game_command)).status));
    auto twice = first_saved;
    twice.push_back(first_saved.back());
    EXPECT_EQ(games_now(), twice);
    EXPECT_EQ(std::get<std::vector<std::string>>(players(work("second"))), second_saved);
}

INSTANTIATE_TEST_SUITE_P(
    Links, TwoNames,
    ::testing::Values(SecondName{"HardLinkedPair",
                                 [](const fs::path& base, const fs::path& second) {
                                     fs::create_hard_link(base.string() + ".cbf", second.string() + ".cbf");
                                     fs::create_hard_link(base.string() + ".cbi", second.string() + ".cbi");
                                 }},
                      SecondName{"DataFileLinkedAlone",
                                 [](const fs::path& base, const fs::path& second) {
                                     fs::create_symlink(base.string() + ".cbf", second.string() + ".cbf");
                                     fs::copy_file(base.string() + ".cbi", second.string() + ".cbi");
                                 }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Two users of one group, each with a umask of 077, writing a base that the
// group may write: each may take the base's lock, whether the other holds
// it, was killed holding it, or is installing its replacement.
class GroupWriters : public WorkFolder {
  protected:
    void SetUp() override {
        WorkFolder::SetUp();
        if (!users.available()) GTEST_SKIP() << "two users of one group are needed: " << users.reason();
    }
    // The work folder and the base as a group shares them.
    void reset_shared() {
        reset();
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const fs::path folder = dir.path() / "work";
        fs::create_directories(folder / ".korvane-private");
        fs::permissions(folder / ".korvane-private", fs::perms::all | fs::perms::sticky_bit);
        ASSERT_EQ(::chown(folder.c_str(), 0, users.group()), 0);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all);
        for (const char* name : {"base.cbf", "base.cbi", "small.cbf", "small.cbi"}) {
            ASSERT_EQ(::chown(work(name).c_str(), 0, users.group()), 0);
            fs::permissions(work(name), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                            fs::perms::group_write);
        }
    }
    korvane::testing::GroupUsers users;
};

TEST_F(GroupWriters, TheSecondUserWaitsForTheFirstAndThenWrites) {
    const auto first_alone = games_after({save_game_command});
    reset_shared();
    {
        BackgroundDriver first(with_dir(save_game_command), {"KORVANE_PAUSE_AFTER_STEP=1"}, &users.first());
        ASSERT_TRUE(first.wait_paused()) << first.output;
        const RunResult second = run_driver(with_dir(delete_command), {"KORVANE_LOCK_WAIT_MS=100"}, 0, -1, false,
                                            &users.second());
        EXPECT_FALSE(succeeded(second.status)) << second.output;
        EXPECT_NE(second.output.find("message: The database is being changed by another program: "),
                  std::string::npos)
            << second.output;
        EXPECT_TRUE(succeeded(first.finish())) << first.output;
    }
    EXPECT_EQ(games_now(), first_alone);
    // Killed while it holds the base: the other user writes next.
    {
        BackgroundDriver first(with_dir(save_game_command), {"KORVANE_PAUSE_AFTER_STEP=1"}, &users.first());
        ASSERT_TRUE(first.wait_paused()) << first.output;
        first.kill();
        first.finish();
    }
    const RunResult second = run_driver(with_dir(delete_command), {}, 0, -1, false, &users.second());
    EXPECT_TRUE(succeeded(second.status)) << second.output;
    auto expected = first_alone;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(games_now(), expected);
    expect_nothing_beside();
}

// A reader of the other user leaves the first user's replacement to it, even
// when it cannot open the lock file (one made before lock files were shared).
TEST_F(GroupWriters, AReaderLeavesTheReplacementOfAWriterItCannotSee) {
    const auto deleted = games_after({delete_command});
    reset_shared();
    // The 4th step of the delete: its new data in place, its index pending.
    BackgroundDriver first(with_dir(delete_command), {"KORVANE_PAUSE_AFTER_STEP=4"}, &users.first());
    ASSERT_TRUE(first.wait_paused()) << first.output;
    const fs::path lock = work("base.cbi.lock");
    ASSERT_TRUE(fs::exists(lock));
    struct stat made {};
    ASSERT_EQ(::stat(lock.c_str(), &made), 0);
    EXPECT_EQ(made.st_gid, users.group());
    EXPECT_EQ(made.st_mode & 0660, 0660u);
    fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
    const std::vector<std::string> reader{"db-export", "{dir}/base", "{dir}/copy", "overwrite"};
    run_driver(with_dir(reader), {"KORVANE_LOCK_WAIT_MS=100"}, 0, -1, false, &users.second());
    EXPECT_TRUE(fs::exists(work("base.cbi.pending")));
    // A writer of that user is told why it cannot go on.
    const RunResult writer = run_driver(with_dir(merge_append_command), {"KORVANE_LOCK_WAIT_MS=100"}, 0, -1, false,
                                        &users.second());
    EXPECT_FALSE(succeeded(writer.status)) << writer.output;
    EXPECT_NE(writer.output.find("message: Cannot open the lock file of the database:\r\n" + lock.string()),
              std::string::npos)
        << writer.output;
    EXPECT_TRUE(succeeded(first.finish())) << first.output;
    EXPECT_EQ(games_now(), deleted);
}

// --- a source rewritten while another program reads it ------------------------------

// Another program rewrites work/small: game 1 deleted (a new pair), then two
// games of work/base saved into it (appends after the end of data).
const std::vector<std::vector<std::string>> small_rewrite{{"db-delete", "{dir}/small", "1"},
                                                          {"db-save-game", "{dir}/base", "2", "{dir}/small.cbf"},
                                                          {"db-save-game", "{dir}/base", "3", "{dir}/small.cbf"}};

struct RewrittenSource {
    const char* name;
    std::vector<std::string> reader;  // reads work/small and writes the target
    int pause_at_open;                // the step of opening a pair it pauses at (KORVANE_PAUSE_AT_OPEN)
    const char* target;               // the target in work: a base, or a file with its extension
};

class SourceRewritten : public WorkFolder, public ::testing::WithParamInterface<RewrittenSource> {
  protected:
    bool pgn_target() const { return std::string(GetParam().target).ends_with(".pgn"); }
    std::vector<fs::path> target_files() const {
        if (pgn_target()) return {work(GetParam().target)};
        return {work(std::string(GetParam().target) + ".cbf"), work(std::string(GetParam().target) + ".cbi")};
    }
    // The target's bytes (empty for a file that is missing).
    std::vector<std::vector<std::uint8_t>> target_bytes() const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const fs::path& file : target_files()) out.push_back(bytes_of(file));
        return out;
    }
    // What the target holds: the PGN text, or every game's player and source
    // (a record that does not decode gives its message).
    std::string target_games() const {
        if (pgn_target()) {
            const auto bytes = bytes_of(work(GetParam().target));
            return std::string(bytes.begin(), bytes.end());
        }
        auto games = players(work(GetParam().target));
        if (auto* failure = std::get_if<std::string>(&games)) return "unreadable: " + *failure;
        std::string text;
        for (const std::string& game : std::get<std::vector<std::string>>(games)) text += game + "\n";
        return text;
    }
    void rewrite_small() const {
        for (const auto& command : small_rewrite) {
            const RunResult run = run_driver(with_dir(command));
            ASSERT_TRUE(succeeded(run.status)) << run.output;
        }
    }
};

TEST_P(SourceRewritten, TheTargetGetsTheOldOrTheNewGamesWholeOrStaysAsItWas) {
    // The target after the reader ran on the old source alone, and on the new one.
    reset();
    ASSERT_TRUE(succeeded(run_driver(with_dir(GetParam().reader)).status));
    const std::string with_old = target_games();
    reset();
    rewrite_small();
    ASSERT_TRUE(succeeded(run_driver(with_dir(GetParam().reader)).status));
    const std::string with_new = target_games();
    ASSERT_NE(with_old, with_new);

    reset();
    const auto before = target_bytes();
    BackgroundDriver reader(with_dir(GetParam().reader),
                            {"KORVANE_PAUSE_AT_OPEN=" + std::to_string(GetParam().pause_at_open)});
    ASSERT_TRUE(reader.wait_paused()) << reader.output;
    rewrite_small();
    const int status = reader.finish();
    ASSERT_TRUE(WIFEXITED(status)) << reader.output;
    if (succeeded(status)) {
        const std::string now = target_games();
        EXPECT_TRUE(now == with_old || now == with_new) << reader.output << "\n" << now;
        EXPECT_EQ(reader.output.find("error in game"), std::string::npos) << reader.output;
        EXPECT_EQ(reader.output.find("Damaged"), std::string::npos) << reader.output;
    } else {
        EXPECT_NE(reader.output.find("message: "), std::string::npos) << reader.output;
        EXPECT_EQ(target_bytes(), before) << reader.output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, SourceRewritten,
    ::testing::Values(
        // Steps of a merge: the source checked (1, 2), the target's index read
        // (3, 4), the source opened again for the copy (5, 6).
        RewrittenSource{"MergeBetweenTheFirstOpens", merge_append_command, 1, "base"},
        RewrittenSource{"MergeBeforeTheCopy", merge_append_command, 2, "base"},
        RewrittenSource{"MergeBetweenTheCopysOpens", merge_append_command, 5, "base"},
        RewrittenSource{"MergeWhileCopying", merge_append_command, 6, "base"},
        // An export checks its list (1, 2), then opens its source (3, 4).
        RewrittenSource{"ExportBetweenTheOpens", export_command, 3, "base"},
        RewrittenSource{"ExportWhileCopying", export_command, 4, "base"},
        RewrittenSource{"SaveAsBetweenTheOpens", {"db-save-as", "{dir}/small.cbf", "{dir}/copy.cbf"}, 1, "copy"},
        RewrittenSource{"SaveAsWhileCopying", {"db-save-as", "{dir}/small.cbf", "{dir}/copy.cbf"}, 2, "copy"},
        RewrittenSource{"PgnExportBetweenTheOpens", {"export", "{dir}/small", "{dir}/out.pgn"}, 1, "out.pgn"},
        RewrittenSource{"PgnExportWhileReading", {"export", "{dir}/small", "{dir}/out.pgn"}, 2, "out.pgn"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });


// --- writers and readers together, killed at random ----------------------------------

// Rounds of two writers and three readers (a PGN export, the whole list, a
// header search) started together on work/base, one of the five killed at a
// random moment; the readers dwell a random while at each step of opening
// the pair. The base then opens and holds the games of some serial
// order of the writes (every one that reported success, any killed one or
// not); every reader that reported success wrote what it writes alone on the
// base as it stood before, between or after those writes. Rounds: 20, or
// KORVANE_STRESS_ROUNDS.
class ReadersAndWriters : public WorkFolder {
  protected:
    // The commands of the readers, each with its output in the folder given.
    static std::vector<std::vector<std::string>> readers(const std::string& folder, int round) {
        const std::string n = std::to_string(round);
        return {{"export", folder + "/base", folder + "/out" + n + ".pgn"},
                {"db-list", folder + "/base"},
                {"db-search", folder + "/base", "White1", folder + "/found" + n}};
    }
    static std::vector<std::string> in_folder(const std::vector<std::string>& command, const std::string& folder) {
        std::vector<std::string> out;
        for (std::string arg : command) {
            for (std::size_t at; (at = arg.find("{dir}")) != std::string::npos;) arg.replace(at, 5, folder);
            out.push_back(arg);
        }
        return out;
    }
    // What reader k wrote: the PGN text, the list's rows, or the games found.
    static std::string reader_output(std::size_t k, const std::string& folder, int round, const std::string& out) {
        if (k == 0) {
            const auto bytes = bytes_of(folder + "/out" + std::to_string(round) + ".pgn");
            return std::string(bytes.begin(), bytes.end());
        }
        if (k == 1) {
            std::string rows;
            std::istringstream lines(out);
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("row ", 0) == 0 || line.rfind("games listed", 0) == 0) rows += line + "\n";
            }
            return rows;
        }
        auto found = players(folder + "/found" + std::to_string(round));
        if (auto* failure = std::get_if<std::string>(&found)) return "unreadable: " + *failure;
        std::string text;
        for (const std::string& game : std::get<std::vector<std::string>>(found)) text += game + "\n";
        return text;
    }
    // The readers' outputs on the base after the writers in order ran alone.
    const std::vector<std::string>& outputs_after(const std::vector<const std::vector<std::string>*>& order) {
        std::string key;
        for (const auto* command : order) key += std::to_string(reinterpret_cast<std::uintptr_t>(command)) + ",";
        if (const auto found = model_outputs.find(key); found != model_outputs.end()) return found->second;
        const fs::path folder = dir.path() / "model";
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
        for (const char* name : {"base.cbf", "base.cbi", "small.cbf", "small.cbi"}) {
            fs::copy_file(dir.path() / "pristine" / name, folder / name);
        }
        for (const auto* command : order) {
            const RunResult run = run_driver(in_folder(*command, folder.string()));
            EXPECT_TRUE(succeeded(run.status)) << run.output;
        }
        std::vector<std::string> outputs;
        const auto commands = readers(folder.string(), 0);
        for (std::size_t k = 0; k < commands.size(); ++k) {
            const RunResult run = run_driver(commands[k]);
            EXPECT_TRUE(succeeded(run.status)) << run.output;
            outputs.push_back(reader_output(k, folder.string(), 0, run.output));
        }
        return model_outputs[key] = outputs;
    }
    std::map<std::string, std::vector<std::string>> model_outputs;
};

TEST_F(ReadersAndWriters, KilledAtRandomEachReaderSeesOneWholeBase) {
    const std::vector<const std::vector<std::string>*> writer_kinds{
        &save_game_command, &merge_append_command, &delete_command, &clean_command, &export_command};
    int rounds = 20;
    if (const char* wanted = std::getenv("KORVANE_STRESS_ROUNDS")) rounds = std::max(1, std::atoi(wanted));
    std::mt19937 random(42);
    int writer_kills = 0, reader_kills = 0, refused_writers = 0, successful_writers = 0, readers_checked = 0, readers_refused = 0;
    for (int round = 1; round <= rounds; ++round) {
        reset();
        const std::string folder = (dir.path() / "work").string();
        std::vector<const std::vector<std::string>*> writers;
        while (writers.size() < 2) {
            const auto* pick = writer_kinds[random() % writer_kinds.size()];
            if (std::find(writers.begin(), writers.end(), pick) == writers.end()) writers.push_back(pick);
        }
        std::vector<std::unique_ptr<BackgroundDriver>> runs;
        for (const auto* command : writers) {
            runs.push_back(std::make_unique<BackgroundDriver>(with_dir(*command), std::vector<std::string>{}));
        }
        const auto reader_commands = readers(folder, round);
        // The readers dwell at each step of opening a pair, so that writers
        // replace it between their opens as often as not.
        for (const auto& command : reader_commands) {
            runs.push_back(std::make_unique<BackgroundDriver>(
                command, std::vector<std::string>{"KORVANE_OPEN_STEP_DELAY_US=" + std::to_string(random() % 30000)}));
        }
        const std::size_t victim = random() % runs.size();
        ::usleep(static_cast<useconds_t>(random() % 40000));
        runs[victim]->kill();
        std::vector<int> status(runs.size());
        for (std::size_t k = 0; k < runs.size(); ++k) status[k] = runs[k]->finish();
        const auto killed = [&](std::size_t k) { return WIFSIGNALED(status[k]); };
        if (killed(victim)) ++(victim < writers.size() ? writer_kills : reader_kills);

        // Every order of some of the writers that holds every successful one.
        std::vector<std::vector<const std::vector<std::string>*>> orders{{}};
        for (std::size_t a = 0; a < writers.size(); ++a) {
            orders.push_back({writers[a]});
            for (std::size_t b = 0; b < writers.size(); ++b) {
                if (b != a) orders.push_back({writers[a], writers[b]});
            }
        }
        const auto holds_every_success = [&](const std::vector<const std::vector<std::string>*>& order) {
            for (std::size_t k = 0; k < writers.size(); ++k) {
                const bool in = std::find(order.begin(), order.end(), writers[k]) != order.end();
                if (succeeded(status[k]) && !in) return false;
                if (!succeeded(status[k]) && !killed(k) && in) return false;  // refused: wrote nothing
            }
            return true;
        };
        for (std::size_t k = 0; k < writers.size(); ++k) {
            if (succeeded(status[k])) ++successful_writers;
            if (!succeeded(status[k]) && !killed(k)) {
                ++refused_writers;
                EXPECT_NE(runs[k]->output.find("message: "), std::string::npos) << "status " << status[k] << ": " << runs[k]->output;
            }
        }
        const auto base_games = players(work("base"));
        ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(base_games))
            << "round " << round << ": " << std::get<std::string>(base_games);
        bool serial = false;
        for (const auto& order : orders) {
            std::vector<std::vector<std::string>> commands;
            for (const auto* command : order) commands.push_back(*command);
            if (holds_every_success(order) && games_after(commands) == std::get<std::vector<std::string>>(base_games)) {
                serial = true;
            }
        }
        EXPECT_TRUE(serial) << "round " << round << ": the base holds no serial order of the writes";

        for (std::size_t r = 0; r < reader_commands.size(); ++r) {
            const std::size_t k = writers.size() + r;
            if (killed(k)) continue;
            if (!succeeded(status[k])) {
                ++readers_refused;
                // The PGN export prints its messages to the error output.
                if (r > 0) {
                    EXPECT_NE(runs[k]->output.find("message"), std::string::npos) << runs[k]->output;
                }
                continue;
            }
            ++readers_checked;
            const std::string seen = reader_output(r, folder, round, runs[k]->output);
            bool whole = false;
            for (const auto& order : orders) {
                if (outputs_after(order)[r] == seen) whole = true;
            }
            EXPECT_TRUE(whole) << "round " << round << ": reader " << r << " saw no whole base\n"
                               << runs[k]->output;
        }
    }
    std::cout << rounds << " rounds: " << writer_kills << " writers and " << reader_kills << " readers killed, "
              << successful_writers << " writes succeeded, " << refused_writers << " refused, " << readers_checked
              << " reader outputs checked, " << readers_refused << " readers refused\n";
}

}  // namespace
}  // namespace korvane::database
