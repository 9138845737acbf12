/*
 * Reads and writes the settings file as a fixed list of statements, each tied to one Options
 * member through kStatements. load_settings passes the file's bytes to a FieldReader. For each
 * statement in table order, assign takes the next field (two for a reserved pair), checks it
 * against the member's type and stores it. The first failure resets the defaults and moves the
 * file aside. save_settings walks the same table through writeStatement, so the table's order and
 * length define the format in both directions.
 */
#include "settings_file.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <cassert>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>
#include <variant>

#include "user_folder.h"

namespace korvane::mainwindow {
namespace {

// A statement that holds two numbers the program does not use.
struct Reserved {};

// One statement of the file: its global's name and the member it fills.
// A colour is an int32 member like a whole number.
using Member = std::variant<std::string Options::*, std::int32_t Options::*, bool Options::*,
                            float Options::*, Reserved>;
// One entry of kStatements. The name appears only in load error messages, and the member chooses
// both the parse rule in assign and the output form in writeStatement.
struct Statement {
    const char* name;
    Member member;
};

// The 50 statements in file order.
const Statement kStatements[] = {
    {"human_player_name", &Options::human_player_name},
    {"main_dir", &Options::main_dir},
    {"open_dir", &Options::open_dir},
    {"save_dir", &Options::save_dir},
    {"list_font_size", &Options::list_font_size},
    {"text_font_size", &Options::text_font_size},
    {"analysis_font_size", &Options::analysis_font_size},
    {"enter_font_size", &Options::enter_font_size},
    {"stop_on_errors", &Options::stop_on_errors},
    {"comments_new_line", &Options::comments_new_line},
    {"comment_alt_codepage", &Options::comment_alt_codepage},
    {"initial_moves_to", &Options::initial_moves_to},
    {"initial_moves_from", &Options::initial_moves_from},
    {"ending_from_ply", &Options::ending_from_ply},
    {"(reserved)", Reserved{}},
    {"default_book", &Options::default_book},
    {"book_name", &Options::book_name},
    {"book_depth", &Options::book_depth},
    {"book_games_in_line", &Options::book_games_in_line},
    {"book_branches", &Options::book_branches},
    {"book_single_odds", &Options::book_single_odds},
    {"use_book", &Options::use_book},
    {"(reserved)", Reserved{}},
    {"default_engine", &Options::default_engine},
    {"movetime_seconds", &Options::movetime_seconds},
    {"analysis_depth", &Options::analysis_depth},
    {"insert_evaluations", &Options::insert_evaluations},
    {"resign_material", &Options::resign_material},
    {"resign_time", &Options::resign_time},
    {"never_resign_ending", &Options::never_resign_ending},
    {"analysis_threshold", &Options::analysis_threshold},
    {"(reserved)", Reserved{}},
    {"doubles_start_game", &Options::doubles_start_game},
    {"doubles_window", &Options::doubles_window},
    {"doubles_ignore_year", &Options::doubles_ignore_year},
    {"(reserved)", Reserved{}},
    {"search_both_colours", &Options::search_both_colours},
    {"position_search_mode", &Options::position_search_mode},
    {"ics_log_file", &Options::ics_log_file},
    {"main_line_color", &Options::main_line_color},
    {"variant1_color", &Options::variant1_color},
    {"variant2_color", &Options::variant2_color},
    {"variant3_color", &Options::variant3_color},
    {"variant4_color", &Options::variant4_color},
    {"variant5_color", &Options::variant5_color},
    {"variant6_color", &Options::variant6_color},
    {"comment_color", &Options::comment_color},
    {"mark_color", &Options::mark_color},
    {"main_line_bold", &Options::main_line_bold},
    {"doubles_mark_both", &Options::doubles_mark_both},
};
// Reading and writing both walk this table. Inserting, removing or reordering an entry shifts
// every later statement, so existing files would load into the wrong members or fail. The
// assertion holds the count at the 50 the format fixes.
static_assert(std::size(kStatements) == 50);

// Flags must match these texts exactly and unquoted: "#true#" or a quoted "#TRUE#" is a read
// error.
constexpr const char* kTrue = "#TRUE#";
constexpr const char* kFalse = "#FALSE#";
// Written after each statement; the reader also accepts a lone LF or CR.
constexpr const char* kLineEnd = "\r\n";

// RGB colours of the defaults: red + 256 * green + 65536 * blue.
constexpr std::int32_t rgb(int red, int green, int blue) {
    // Example: rgb(10, 106, 24) is 10 + 27136 + 1572864 = 1600010. Nothing is clamped, so the
    // channels stay apart only while each part is in 0..255.
    return red + 256 * green + 65536 * blue;
}

// One field of the file: its text and whether it stood in double quotes
// (with doubled quotes already made single).
struct Field {
    // For an unquoted field, blanks and tabs at both ends are already removed; a quoted field
    // keeps the blanks inside its quotes.
    std::string text;
    // Lets assign refuse a quoted number or flag, while a text member accepts either form.
    bool quoted = false;
};

// Splits the file's bytes into fields separated by commas or line ends.
class FieldReader {
  public:
    explicit FieldReader(std::string_view bytes) : bytes_(bytes) {
        // A byte-order mark written by an editor is not part of the text.
        if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") {
            // Only an exact UTF-8 byte-order mark at the very start is skipped; nothing is
            // decoded, so texts stay raw bytes.
            position_ = 3;
        }
    }

    // Returns the next field, or a message when the file ends or a quoted
    // text is not closed on its line.
    std::variant<Field, std::string> next() {
        // Blanks before a field are dropped. Running out of bytes before all statements are read
        // is an error, but an empty line yields an empty unquoted field.
        skipBlanks();
        if (position_ >= bytes_.size()) {
            return std::string("the file ends early");
        }
        Field field;
        // In a quoted text, a doubled quote stands for one quote, so "a""b" gives a"b. A quote
        // followed by anything else closes the text.
        if (bytes_[position_] == '"') {
            field.quoted = true;
            ++position_;
            for (;;) {
                // A quoted text may not span lines, which matches writeStatement turning line
                // breaks into spaces.
                if (position_ >= bytes_.size() || isLineEnd(bytes_[position_])) {
                    return std::string("a text has no closing quote");
                }
                const char c = bytes_[position_++];
                if (c != '"') {
                    field.text.push_back(c);
                } else if (position_ < bytes_.size() && bytes_[position_] == '"') {
                    field.text.push_back('"');
                    ++position_;
                } else {
                    break;
                }
            }
            skipBlanks();
            // After the closing quote only blanks may come, then a comma, a line end or the end of
            // the bytes; a quoted "x" followed by y is refused.
            if (position_ < bytes_.size() && bytes_[position_] != ',' &&
                !isLineEnd(bytes_[position_])) {
                return std::string("characters follow a quoted text");
            }
        } else {
            // An unquoted field runs up to the next comma or line end, so an unquoted text cannot
            // hold a comma.
            while (position_ < bytes_.size() && bytes_[position_] != ',' &&
                   !isLineEnd(bytes_[position_])) {
                field.text.push_back(bytes_[position_++]);
            }
            while (!field.text.empty() && (field.text.back() == ' ' || field.text.back() == '\t')) {
                field.text.pop_back();
            }
        }
        // Consumes exactly one delimiter, so a following empty line still counts as its own field.
        // At the end of the bytes nothing is consumed, and the next call reports the early end.
        skipDelimiter();
        return field;
    }

  private:
    static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

    void skipBlanks() {
        while (position_ < bytes_.size() &&
               (bytes_[position_] == ' ' || bytes_[position_] == '\t')) {
            ++position_;
        }
    }

    // Passes over one comma or one line end (CR LF, LF or CR).
    void skipDelimiter() {
        if (position_ >= bytes_.size()) {
            return;
        }
        if (bytes_[position_] == ',') {
            ++position_;
        } else if (bytes_[position_] == '\r') {
            ++position_;
            if (position_ < bytes_.size() && bytes_[position_] == '\n') {
                ++position_;
            }
        } else if (bytes_[position_] == '\n') {
            ++position_;
        }
    }

    // A view into the caller's buffer, not a copy. That buffer must outlive the reader, as the
    // QByteArray in load_settings does.
    std::string_view bytes_;
    // Index of the next unread byte; it only moves forward.
    std::size_t position_ = 0;
};

// Reads a decimal number: an optional sign, digits with an optional period
// (the zero before it may be missing) and an optional exponent.
std::optional<double> parseNumber(const Field& field) {
    // A quoted field is never a number, so "\"3\"" is refused even for a whole-number member.
    if (field.quoted) {
        return std::nullopt;
    }
    std::string_view text = field.text;
    bool negative = false;
    // The sign is taken off here because std::from_chars rejects a leading '+'. The magnitude is
    // parsed without a sign and negated at the end, so "-2.5" gives -2.5.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only digits, one period and an exponent are allowed (no "inf", "nan"
    // or hexadecimal forms).
    std::size_t digits = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // There must be a digit before or after the period: ".5" and "5." pass, while "." and an empty
    // field fail.
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        const std::size_t exponentStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        // An 'e' needs at least one exponent digit after it, so "1e" and "1e+" fail.
        if (i == exponentStart) {
            return std::nullopt;
        }
    }
    // Any other trailing character, such as "12abc" or a second period, fails the whole field.
    if (i != text.size()) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Values beyond the range of double, such as "1e999", are refused here.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Converts one field into the member of its statement; returns a message
// when the field does not hold a value of the member's type.
std::optional<std::string> assign(Options& options, const Member& member, FieldReader& reader) {
    // Each call consumes one field (two for a reserved pair), so afterwards the reader stands at
    // the start of the next statement.
    auto field = reader.next();
    if (auto* error = std::get_if<std::string>(&field)) {
        return *error;
    }
    const Field& value = std::get<Field>(field);
    if (auto* text = std::get_if<std::string Options::*>(&member)) {
        // Text members take the field as read, quoted or not, and an empty line gives an empty
        // string.
        options.*(*text) = value.text;
        return std::nullopt;
    }
    if (auto* flag = std::get_if<bool Options::*>(&member)) {
        if (!value.quoted && value.text == kTrue) {
            options.*(*flag) = true;
        } else if (!value.quoted && value.text == kFalse) {
            options.*(*flag) = false;
        } else {
            return "\"" + value.text + "\" is not #TRUE# or #FALSE#";
        }
        return std::nullopt;
    }
    // Whole numbers, decimals and the reserved pair all start with this check, so a pair whose
    // first value is not a number fails here.
    const std::optional<double> number = parseNumber(value);
    if (!number) {
        return "\"" + value.text + "\" is not a number";
    }
    if (auto* whole = std::get_if<std::int32_t Options::*>(&member)) {
        // Halves go to the even number, as whole-number conversion rounds.
        const int saved = std::fegetround();
        // The mode is changed only around the conversion and then restored, leaving the caller's
        // floating-point environment as it was. "2.5" gives 2, "3.5" gives 4.
        std::fesetround(FE_TONEAREST);
        const double rounded = std::nearbyint(*number);
        std::fesetround(saved);
        // The check runs on the rounded value: "2147483647.4" is stored as 2147483647, while
        // "3000000000" is refused.
        if (rounded < std::numeric_limits<std::int32_t>::min() ||
            rounded > std::numeric_limits<std::int32_t>::max()) {
            return "\"" + value.text + "\" is too large for a whole number";
        }
        options.*(*whole) = static_cast<std::int32_t>(rounded);
        return std::nullopt;
    }
    if (auto* decimal = std::get_if<float Options::*>(&member)) {
        // Values within float range are narrowed to the nearest float, and very small values may
        // become 0. Only magnitudes above the float maximum are refused.
        if (std::fabs(*number) > std::numeric_limits<float>::max()) {
            return "\"" + value.text + "\" is too large for a decimal";
        }
        options.*(*decimal) = static_cast<float>(*number);
        return std::nullopt;
    }
    assert(std::holds_alternative<Reserved>(member));
    // The first number has been read; the pair's second number follows.
    auto second = reader.next();
    if (auto* error = std::get_if<std::string>(&second)) {
        return *error;
    }
    if (!parseNumber(std::get<Field>(second))) {
        return "\"" + std::get<Field>(second).text + "\" is not a number";
    }
    return std::nullopt;
}

// Appends the text form of one statement, without its line end.
void writeStatement(std::string& out, const Options& options, const Member& member) {
    // Each form written here is one that assign accepts for the same member, so a saved file loads
    // back.
    if (auto* text = std::get_if<std::string Options::*>(&member)) {
        const std::string& value = options.*(*text);
        // An empty text writes nothing. The resulting empty line reads back as an empty string.
        if (value.empty()) {
            return;
        }
        out.push_back('"');
        for (const char c : value) {
            if (c == '"') {
                out += "\"\"";
            } else if (c == '\r' || c == '\n') {
                // A line break would split the statement; it cannot be kept.
                out.push_back(' ');
            } else {
                out.push_back(c);
            }
        }
        out.push_back('"');
    } else if (auto* flag = std::get_if<bool Options::*>(&member)) {
        out += options.*(*flag) ? kTrue : kFalse;
    } else if (auto* whole = std::get_if<std::int32_t Options::*>(&member)) {
        // Whole numbers and colours are written as signed decimals, for example 1600010.
        out += std::to_string(options.*(*whole));
    } else if (auto* decimal = std::get_if<float Options::*>(&member)) {
        // std::to_chars without a format gives the shortest text that reads back to the same
        // float, so 0.8f is written as "0.8".
        char buffer[64];
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, options.*(*decimal));
        assert(error == std::errc());
        out.append(buffer, end);
    } else {
        // The comma makes the reader see two fields, which is why assign reads a second one for
        // Reserved.
        out += "0,0";
    }
}

// Renames an unreadable settings file so that the next save keeps it;
// returns a note on the outcome for the load result.
std::string keepBadFile(const std::filesystem::path& settings_path) {
    // The kept copy sits beside the settings file under kBadSettingsFileName.
    const std::filesystem::path bad = settings_path.parent_path() / kBadSettingsFileName;
    std::error_code error;
    std::filesystem::rename(settings_path, bad, error);
    // The returned note starts with "; " because load_settings appends it directly to the cause.
    if (error) {
        return "; the file could not be kept as " + bad.string() + ": " + error.message();
    }
    return "; the file is kept as " + bad.string();
}

}  // namespace

// The paths come from SettingsDefaults. For example, data_dir "/opt/data" gives main_dir
// "/opt/data" and open_dir "/opt/data/chessfiles".
void default_settings(Options& options, const SettingsDefaults& defaults) {
    options.human_player_name = "human player";
    options.main_dir = defaults.data_dir.string();
    options.open_dir = (defaults.data_dir / "chessfiles").string();
    options.save_dir = defaults.home_dir.string();
    options.list_font_size = 9;
    options.text_font_size = 13;
    options.analysis_font_size = 11;
    options.enter_font_size = 11;
    options.stop_on_errors = true;
    options.comments_new_line = false;
    options.comment_alt_codepage = true;
    options.initial_moves_to = 30;
    options.initial_moves_from = 0;
    options.ending_from_ply = 40;
    options.default_book = (defaults.data_dir / "books" / "ECOMast").string();
    options.book_depth = 40;
    options.book_games_in_line = 5;
    options.book_branches = 2;
    options.book_single_odds = 0.8f;
    options.use_book = true;
    options.default_engine = defaults.engine_path.string();
    options.movetime_seconds = 3;
    options.analysis_depth = 12;
    options.insert_evaluations = true;
    options.resign_material = 4;
    options.resign_time = 120;
    options.never_resign_ending = true;
    options.analysis_threshold = 0.3f;
    options.doubles_start_game = 1;
    options.doubles_window = 0;
    options.doubles_ignore_year = false;
    options.search_both_colours = true;
    options.position_search_mode = 1;
    options.main_line_color = rgb(0, 0, 0);
    options.variant1_color = rgb(0, 0, 255);
    options.variant2_color = rgb(10, 106, 24);
    options.variant3_color = rgb(255, 128, 0);
    options.variant4_color = rgb(255, 128, 0);
    options.variant5_color = rgb(255, 128, 0);
    options.variant6_color = rgb(255, 128, 0);
    options.comment_color = rgb(160, 160, 160);
    options.mark_color = rgb(255, 0, 0);
    options.main_line_bold = false;
}

SettingsLoad load_settings(const std::filesystem::path& settings_path, Options& options,
                           const SettingsDefaults& defaults) {
    // The path is turned back into a QString with decodeName, the same conversion save_settings
    // uses.
    QFile file(QFile::decodeName(QByteArray::fromStdString(settings_path.string())));
    // A missing file is the normal first run: it gets the defaults, with no detail and no
    // renaming.
    if (!file.exists()) {
        default_settings(options, defaults);
        return {SettingsLoad::Status::missing, {}};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        default_settings(options, defaults);
        const std::string cause =
            "cannot open " + settings_path.string() + ": " + file.errorString().toStdString();
        // A file that exists but cannot be opened is also moved aside, so the next save writes a
        // fresh file instead of replacing it.
        return {SettingsLoad::Status::read_error, cause + keepBadFile(settings_path)};
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // The view points into bytes, which lives until this function returns, longer than reader.
    FieldReader reader(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Counts statements from 1 for the error message.
    int number = 1;
    for (const Statement& statement : kStatements) {
        // The first failing statement stops the read. A field "yes" for stop_on_errors gives
        // "statement 9 (stop_on_errors): "yes" is not #TRUE# or #FALSE#".
        if (const auto error = assign(options, statement.member, reader)) {
            // Statements read so far stay; the defaults replace all but the
            // ones that default_settings leaves alone.
            default_settings(options, defaults);
            const std::string cause =
                "statement " + std::to_string(number) + " (" + statement.name + "): " + *error;
            return {SettingsLoad::Status::read_error, cause + keepBadFile(settings_path)};
        }
        ++number;
    }
    // Bytes after the 50th statement are never examined.
    return {SettingsLoad::Status::loaded, {}};
}

std::optional<std::string> save_settings(const std::filesystem::path& settings_path,
                                         const Options& options) {
    // The whole text is built in memory before the file is touched, so a failure never leaves part
    // of the list written.
    std::string text;
    for (const Statement& statement : kStatements) {
        writeStatement(text, options, statement.member);
        text += kLineEnd;
    }
    // QSaveFile writes to a temporary file, and commit() puts it in place of the target. If
    // opening, a short write or the commit fails, the old settings file stays.
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(settings_path.string())));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return "Cannot write the settings file " + settings_path.string() + ": " +
               file.errorString().toStdString();
    }
    return std::nullopt;
}

std::variant<std::filesystem::path, std::string> settings_path() {
    auto folder = private_user_folder();
    // Any message from private_user_folder is passed on unchanged; that function also creates the
    // folder when it is missing.
    if (auto* error = std::get_if<std::string>(&folder)) {
        return *error;
    }
    return std::get<std::filesystem::path>(folder) / kSettingsFileName;
}

}  // namespace korvane::mainwindow
