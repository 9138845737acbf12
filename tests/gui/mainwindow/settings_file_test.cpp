// Tests of the settings file: defaults, the written form, reading back,
// free line layout and unreadable files.
#include "settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvane::mainwindow::default_settings;
using korvane::mainwindow::kSettingsErrorMessage;
using korvane::mainwindow::load_settings;
using korvane::mainwindow::Options;
using korvane::mainwindow::save_settings;
using korvane::mainwindow::SettingsDefaults;
using korvane::mainwindow::SettingsLoad;

// The first value is the base of the open folder and the default book, the second is the save
// folder and the third the default engine, as DefaultsLeaveTheUnsetValuesAlone checks.
const SettingsDefaults kDefaults{"/usr/share/korvane", "/home/player", "/usr/bin/vlek"};

std::string readBytes(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    // A file that cannot be opened reads as empty, so a missing golden file fails the ASSERT_FALSE
    // on it.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    // Binary mode writes the bytes as given, without line-end translation.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> lines(const std::string& bytes) {
    std::vector<std::string> result;
    std::string line;
    std::istringstream in(bytes);
    // Splits at LF and drops one trailing CR, so CR LF and LF files give the same lines; a lone CR
    // does not split, and a final LF adds no empty line.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        result.push_back(line);
    }
    return result;
}

Options defaults() {
    Options options;
    // default_settings leaves book_name, ics_log_file and doubles_mark_both alone, so these keep
    // the values of a default-constructed Options.
    default_settings(options, kDefaults);
    return options;
}

// Options with every kept value away from its default.
Options unusual() {
    Options o;
    // Doubled and lone quotes, a comma and single high bytes that are not valid UTF-8 exercise the
    // text quoting.
    o.human_player_name = "Jan \"the \"\"Rook\"\" \" Smit, \xE9l\xE8ve";
    o.main_dir = "/srv/chess, main";
    o.open_dir = "\"";
    o.save_dir = "\"\"";
    o.list_font_size = 40;
    o.text_font_size = -3;
    // The two int extremes; the minimum is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit in an int.
    o.analysis_font_size = 2147483647;
    o.enter_font_size = -2147483647 - 1;
    o.stop_on_errors = false;
    o.comments_new_line = true;
    o.comment_alt_codepage = false;
    o.initial_moves_to = 12;
    o.initial_moves_from = 7;
    o.ending_from_ply = 61;
    o.default_book = "/books/My Book";
    o.book_name = "/books/other";
    o.book_depth = 22;
    o.book_games_in_line = 9;
    o.book_branches = 4;
    o.book_single_odds = 0.1f;
    o.use_book = false;
    o.default_engine = "/opt/engines/stockfish";
    o.movetime_seconds = 30;
    o.analysis_depth = 25;
    o.insert_evaluations = false;
    o.resign_material = 1e20f;
    o.resign_time = 3600;
    o.never_resign_ending = false;
    o.analysis_threshold = -0.125f;
    o.doubles_start_game = 100;
    o.doubles_window = 50;
    o.doubles_ignore_year = true;
    o.search_both_colours = false;
    o.position_search_mode = 4;
    o.ics_log_file = "/tmp/ics.log";
    o.main_line_color = 1;
    o.variant1_color = 2;
    o.variant2_color = 3;
    o.variant3_color = 4;
    o.variant4_color = 5;
    o.variant5_color = 6;
    o.variant6_color = 7;
    o.comment_color = 8;
    o.mark_color = 16777215;
    o.main_line_bold = true;
    o.doubles_mark_both = true;
    return o;
}

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        path_ = fs::path(folder_.path().toStdString()) / "korvane.ini";
        // The name under which a corrupt settings file is kept.
        bad_ = fs::path(folder_.path().toStdString()) / "korvane.ini.bad";
    }

    QTemporaryDir folder_;
    fs::path path_;
    fs::path bad_;
};

TEST_F(SettingsFile, DefaultsAreWrittenAsTheGoldenFile) {
    ASSERT_EQ(save_settings(path_, defaults()), std::nullopt);
    const std::string written = readBytes(path_);
    const std::string golden =
        readBytes(fs::path(KORVANE_TEST_DIR) / "golden" / "default_korvane.ini");
    ASSERT_FALSE(golden.empty());
    const auto got = lines(written);
    const auto want = lines(golden);
    // Compares line by line first, padding the shorter side with <missing>, so a difference
    // reports its line number; lines hides CR, so the byte comparison after it checks the line
    // ends.
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        EXPECT_EQ(i < got.size() ? got[i] : "<missing>", i < want.size() ? want[i] : "<missing>")
            << "line " << i + 1;
    }
    EXPECT_EQ(written, golden) << "line ends differ (CR LF expected)";
}

TEST_F(SettingsFile, DefaultsLeaveTheUnsetValuesAlone) {
    Options options;
    options.book_name = "kept";
    options.ics_log_file = "kept too";
    options.doubles_mark_both = true;
    default_settings(options, kDefaults);
    EXPECT_EQ(options.book_name, "kept");
    EXPECT_EQ(options.ics_log_file, "kept too");
    EXPECT_TRUE(options.doubles_mark_both);
    // The open folder and the default book hang below the first default, while the save folder and
    // the engine are taken as given.
    EXPECT_EQ(options.open_dir, "/usr/share/korvane/chessfiles");
    EXPECT_EQ(options.save_dir, "/home/player");
    EXPECT_EQ(options.default_book, "/usr/share/korvane/books/ECOMast");
    EXPECT_EQ(options.default_engine, "/usr/bin/vlek");
}

TEST_F(SettingsFile, WrittenValuesReadBackEqual) {
    const Options written = unusual();
    ASSERT_EQ(save_settings(path_, written), std::nullopt);
    Options read = defaults();
    const SettingsLoad result = load_settings(path_, read, kDefaults);
    EXPECT_EQ(result.status, SettingsLoad::Status::loaded) << result.detail;
    EXPECT_EQ(read, written);
    EXPECT_EQ(read.human_player_name, written.human_player_name);
    // A good load leaves no .bad file behind.
    EXPECT_FALSE(fs::exists(bad_));
}

TEST_F(SettingsFile, QuotesInsideATextAreDoubled) {
    Options options = defaults();
    options.human_player_name = "say \"hi\"";
    options.ics_log_file = "";
    ASSERT_EQ(save_settings(path_, options), std::nullopt);
    const auto written = lines(readBytes(path_));
    // One line per statement, 50 in all; statement 1 wraps the name in quotes and doubles each
    // quote inside it.
    ASSERT_EQ(written.size(), 50u);
    EXPECT_EQ(written[0], "\"say \"\"hi\"\"\"");
    // Index 38 is statement 39, the ICS log file.
    EXPECT_EQ(written[38], "") << "an unset text is an empty line";
    Options read;
    ASSERT_EQ(load_settings(path_, read, kDefaults).status, SettingsLoad::Status::loaded);
    EXPECT_EQ(read.human_player_name, "say \"hi\"");
    EXPECT_EQ(read.ics_log_file, "");
}

TEST_F(SettingsFile, ALineBreakCannotEnterAText) {
    Options options = defaults();
    options.human_player_name = "two\r\nlines\nhere";
    ASSERT_EQ(save_settings(path_, options), std::nullopt);
    // Each CR and each LF in a text is written as a blank, so the file keeps its 50 lines.
    EXPECT_EQ(lines(readBytes(path_)).size(), 50u);
    Options read;
    ASSERT_EQ(load_settings(path_, read, kDefaults).status, SettingsLoad::Status::loaded);
    // CR LF gave two blanks, the lone LF one.
    EXPECT_EQ(read.human_player_name, "two  lines here");
    // The last statement still reads right, so no statement shifted.
    EXPECT_EQ(read.doubles_mark_both, options.doubles_mark_both);
}

TEST_F(SettingsFile, AMissingFileGivesTheDefaultsSilently) {
    Options options = unusual();
    // A missing file gives status missing: the options become the defaults, the three fields
    // default_settings does not set keep their values, and no .bad file is made.
    const SettingsLoad result = load_settings(path_, options, kDefaults);
    EXPECT_EQ(result.status, SettingsLoad::Status::missing);
    Options expected = defaults();
    expected.book_name = options.book_name;
    expected.ics_log_file = options.ics_log_file;
    expected.doubles_mark_both = options.doubles_mark_both;
    EXPECT_EQ(options, expected);
    EXPECT_FALSE(fs::exists(bad_));
}

// Replaces statement `number` (1-based) of the written default file.
std::string withStatement(const std::string& file, int number, const std::string& statement) {
    // Assumes one statement per line and a number from 1 to the line count; every line is
    // rewritten with CR LF.
    auto all = lines(file);
    all[static_cast<std::size_t>(number - 1)] = statement;
    std::string out;
    for (const auto& line : all) {
        out += line + "\r\n";
    }
    return out;
}

struct CorruptCase {
    const char* name;
    int statement;            // statement replaced, or 0 to cut the file
    const char* replacement;  // the replacing text, or the number of statements kept
};

class CorruptSettingsFile : public SettingsFile,
                            public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptSettingsFile, GivesTheMessageTheDefaultsAndKeepsTheFile) {
    Options source = unusual();
    ASSERT_EQ(save_settings(path_, source), std::nullopt);
    std::string bytes = readBytes(path_);
    const CorruptCase& c = GetParam();
    // Statement 0 means the first replacement-many lines are kept and the rest dropped, so Empty
    // leaves no bytes at all.
    if (c.statement == 0) {
        const auto all = lines(bytes);
        const int keep = std::stoi(c.replacement);
        bytes.clear();
        for (int i = 0; i < keep; ++i) {
            bytes += all[static_cast<std::size_t>(i)] + "\r\n";
        }
    } else {
        bytes = withStatement(bytes, c.statement, c.replacement);
    }
    writeBytes(path_, bytes);

    Options read;
    // Set away from its default so the check shows that statement 50 was not applied.
    read.doubles_mark_both = true;
    const SettingsLoad result = load_settings(path_, read, kDefaults);
    EXPECT_EQ(result.status, SettingsLoad::Status::read_error);
    EXPECT_NE(result.detail.find("korvane.ini.bad"), std::string::npos) << result.detail;

    // The defaults, except the texts that the defaults do not set keep what
    // was read before the error, and statement 50 keeps its old value.
    Options expected = defaults();
    expected.doubles_mark_both = true;
    // failed is the first statement that could not be read: one past the kept lines for a cut
    // file, else the replaced statement. Statements before it were read from source; book_name is
    // statement 17 and ics_log_file statement 39, so TwentyStatements, with failed 21, keeps the
    // read book_name but not the log file.
    const int failed = c.statement == 0 ? std::stoi(c.replacement) + 1 : c.statement;
    if (failed > 17) {
        expected.book_name = source.book_name;
    }
    if (failed > 39) {
        expected.ics_log_file = source.ics_log_file;
    }
    EXPECT_EQ(read, expected);

    // The corrupt file is renamed, not copied: korvane.ini is gone and korvane.ini.bad holds its
    // exact bytes.
    EXPECT_FALSE(fs::exists(path_));
    ASSERT_TRUE(fs::exists(bad_));
    EXPECT_EQ(readBytes(bad_), bytes);
    // The next save writes a new file and leaves the kept one alone.
    ASSERT_EQ(save_settings(path_, read), std::nullopt);
    EXPECT_EQ(readBytes(bad_), bytes);
}

// Each case breaks one rule of the reader: a flag written as yes or 1, a whole number or a decimal
// out of range, a number given as text or in quotes, a text without its closing quote or with
// characters after it, an empty number, a reserved pair given one number, and inf.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptSettingsFile,
    ::testing::Values(
        CorruptCase{"Empty", 0, "0"}, CorruptCase{"FortyNineStatements", 0, "49"},
        CorruptCase{"TwentyStatements", 0, "20"}, CorruptCase{"FlagNotAFlag", 9, "yes"},
        CorruptCase{"FlagAsNumber", 49, "1"}, CorruptCase{"WholeNumberOverflows", 5, "99999999999"},
        CorruptCase{"DecimalOverflows", 21, "1e300"}, CorruptCase{"NumberIsText", 25, "three"},
        CorruptCase{"NumberIsQuoted", 25, "\"3\""},
        CorruptCase{"TextNotClosed", 39, "\"/tmp/ics.log"},
        CorruptCase{"CharactersAfterText", 24, "\"/opt/x\"y"}, CorruptCase{"EmptyNumber", 40, ""},
        CorruptCase{"ReservedPairHalf", 36, "0"}, CorruptCase{"Infinity", 28, "inf"}),
    [](const ::testing::TestParamInfo<CorruptCase>& caseInfo) {
        // The case name becomes the test name, so names must be unique and made of letters, digits
        // and underscores, as gtest requires.
        return std::string(caseInfo.param.name);
    });

TEST(SettingsMessage, IsTheProgramsText) {
    EXPECT_STREQ(kSettingsErrorMessage,
                 "Error while loading settings.\nDefault settings will be used.");
}

TEST_F(SettingsFile, FieldsAreTakenInOrderWhateverTheLineLayout) {
    Options source = unusual();
    ASSERT_EQ(save_settings(path_, source), std::nullopt);
    const auto all = lines(readBytes(path_));
    // Two statements on one line, a reserved pair over two lines, LF and CR
    // line ends, blanks around fields, text after statement 50.
    std::string bytes;
    // Index i is statement i + 1: the lines end in turn with LF, CR and CR LF, each gets two
    // blanks before and one after, and statement 5 ends with a comma so statement 6 follows on its
    // line.
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::string line = all[i];
        if (i == 14) {
            // The reserved pair's numbers are read but not kept, so read still equals source.
            line = "7\n-2.5";  // statement 15: a reserved pair over two lines, other numbers
        }
        const char* end = (i % 3 == 0) ? "\n" : (i % 3 == 1) ? "\r" : "\r\n";
        if (i == 4) {
            end = ",";  // statements 5 and 6 on one line
        }
        bytes += "  " + line + " " + end;
    }
    // Text after statement 50 is ignored.
    bytes += "\"extra\",1,2\r\nrubbish\r\n";
    writeBytes(path_, bytes);
    Options read;
    const SettingsLoad result = load_settings(path_, read, kDefaults);
    EXPECT_EQ(result.status, SettingsLoad::Status::loaded) << result.detail;
    EXPECT_EQ(read, source);
    // The next save writes the reserved pair as 0,0 again.
    ASSERT_EQ(save_settings(path_, read), std::nullopt);
    // Index 14 is statement 15.
    EXPECT_EQ(lines(readBytes(path_))[14], "0,0");
}

TEST_F(SettingsFile, NumbersAreConvertedToTheirTypes) {
    std::string bytes = readBytes(fs::path(KORVANE_TEST_DIR) / "golden" / "default_korvane.ini");
    // Statements 5 to 7 are whole numbers given as decimals: 2.5 reads as 2, 3.5 as 4 and -0.5 as
    // 0, halves going to the even neighbour. The forms .8 without a leading digit, +41 with a sign
    // and 3E-1 with an exponent are accepted too.
    bytes = withStatement(bytes, 21, ".8");
    bytes = withStatement(bytes, 5, "2.5");
    bytes = withStatement(bytes, 6, "3.5");
    bytes = withStatement(bytes, 7, "-0.5");
    bytes = withStatement(bytes, 18, "+41");
    bytes = withStatement(bytes, 31, "3E-1");
    writeBytes(path_, bytes);
    Options read;
    const SettingsLoad result = load_settings(path_, read, kDefaults);
    ASSERT_EQ(result.status, SettingsLoad::Status::loaded) << result.detail;
    EXPECT_FLOAT_EQ(read.book_single_odds, 0.8f);
    EXPECT_EQ(read.list_font_size, 2);
    EXPECT_EQ(read.text_font_size, 4);
    EXPECT_EQ(read.analysis_font_size, 0);
    EXPECT_EQ(read.book_depth, 41);
    EXPECT_FLOAT_EQ(read.analysis_threshold, 0.3f);
}

// No range checks apply: a font size of 40 and a search mode of 77 are kept.
TEST_F(SettingsFile, ValuesAreTakenAsTheyStand) {
    std::string bytes = readBytes(fs::path(KORVANE_TEST_DIR) / "golden" / "default_korvane.ini");
    bytes = withStatement(bytes, 5, "40");
    bytes = withStatement(bytes, 38, "77");
    writeBytes(path_, bytes);
    Options read;
    ASSERT_EQ(load_settings(path_, read, kDefaults).status, SettingsLoad::Status::loaded);
    EXPECT_EQ(read.list_font_size, 40);
    EXPECT_EQ(read.position_search_mode, 77);
}

TEST_F(SettingsFile, AFailedSaveNamesTheFileAndKeepsTheOldOne) {
    // A missing folder makes the save fail with an error that names the file.
    const fs::path nowhere = path_.parent_path() / "no such folder" / "korvane.ini";
    const auto error = save_settings(nowhere, defaults());
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(nowhere.string()), std::string::npos) << *error;

    ASSERT_EQ(save_settings(path_, unusual()), std::nullopt);
    const std::string before = readBytes(path_);
    // The folder loses its write bit for one save and gets it back before any check, so the
    // temporary folder can still be removed.
    fs::permissions(path_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    const auto locked = save_settings(path_, defaults());
    fs::permissions(path_.parent_path(), fs::perms::owner_all);
    if (::geteuid() != 0) {  // root writes anyway
        EXPECT_TRUE(locked.has_value());
    }
    // A refused save leaves the earlier file's bytes unchanged.
    if (locked) {
        EXPECT_EQ(readBytes(path_), before);
    }
}

class SettingsLocation : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", home_.path().toLocal8Bit());
        // HOME is redirected and Qt's standard-paths test mode is on, so the settings location
        // resolves under the temporary home; TearDown restores HOME.
        QStandardPaths::setTestModeEnabled(true);
    }
    void TearDown() override { qputenv("HOME", oldHome_); }

    QTemporaryDir home_;
    QByteArray oldHome_;
};

TEST_F(SettingsLocation, TheFileLivesInThePrivateUserFolder) {
    const auto path = korvane::mainwindow::settings_path();
    ASSERT_TRUE(std::holds_alternative<fs::path>(path)) << std::get<std::string>(path);
    const fs::path file = std::get<fs::path>(path);
    EXPECT_EQ(file.filename(), "korvane.ini");
    EXPECT_EQ(file.string().rfind(home_.path().toStdString(), 0), 0u) << file;
    // The settings folder must exist and be open to its owner alone, mode 0700.
    struct stat status {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // A save and a load at that location round-trip the defaults.
    ASSERT_EQ(save_settings(file, defaults()), std::nullopt);
    Options read;
    EXPECT_EQ(load_settings(file, read, kDefaults).status, SettingsLoad::Status::loaded);
    EXPECT_EQ(read, defaults());
}

}  // namespace
