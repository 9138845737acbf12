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
#include <iterator>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "database_fixture.h"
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
                     long limit = 0, long kill_after_us = -1, bool as_nobody = false) {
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
    BackgroundDriver(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        if (::pipe2(input_, O_CLOEXEC) != 0 || ::pipe2(output_, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(input_[0], 0);
            ::dup2(output_[1], 1);
            for (const std::string& assignment : env) ::putenv(const_cast<char*>(assignment.c_str()));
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
    // Whether the program is still at work.
    bool running() {
        int status = 0;
        if (ended_ || ::waitpid(child_, &status, WNOHANG) == 0) return !ended_;
        ended_ = true;
        status_ = status;
        return false;
    }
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
    BackgroundDriver second(with_dir(merge_append_command), {"KORVANE_LOCK_WAIT_MS=30000"});
    ::usleep(300000);
    EXPECT_TRUE(second.running()) << "the second writer did not wait: " << second.output;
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

}  // namespace
}  // namespace korvane::database
