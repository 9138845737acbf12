// The one reader through which text files enter the program.
//
// It returns a file's lines one at a time as Windows-1252 byte strings, the
// code page in which the program keeps every text:
// - a line ends at CR LF, LF or CR (each counts as one line end; CR CR is
//   two), and the last line needs no line end;
// - a UTF-8 byte-order mark at the start of the file is dropped, and so is
//   one inside a UTF-8 line;
// - a line that is valid UTF-8 is converted character by character to
//   Windows-1252, a character that Windows-1252 lacks becoming "?";
// - a line that is not valid UTF-8 is taken as Windows-1252 as it stands
//   (so plain Windows-1252 and Latin-1 files pass unchanged).
// Lines are counted from 1, the same way for every user of the reader, so
// that line numbers recorded in one pass find the same lines in another.
// A line longer than max_line_length is passed over as it is read (its text
// is never held) and returned empty, with line_skipped() set: a file with no
// line end, or one of gigabytes, is read in bounded memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane::pgn {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The Windows-1252 form of one line as the reader delivers it: unchanged
// when it is plain ASCII or not valid UTF-8, else converted from UTF-8 with
// "?" for characters that Windows-1252 lacks (counted in *replaced when
// given).
std::string line_to_windows1252(std::string_view line, std::size_t* replaced = nullptr);

// The Windows-1252 byte of a Unicode code point, or '?' when there is none.
char unicode_to_windows1252(char32_t code_point);

// The message for lines that the reader skipped as too long: the file and
// the line numbers (the first ten, then how many more).
std::string skipped_lines_message(const std::filesystem::path& file,
                                  const std::vector<std::int64_t>& lines);

class TextReader {
  public:
    // Opens a file for reading; the error names the file and the cause.
    static std::variant<TextReader, std::string> open(const std::filesystem::path& path);

    TextReader(TextReader&&) noexcept = default;
    TextReader& operator=(TextReader&&) noexcept = default;
    ~TextReader() = default;

    // Bytes the reader takes from the file at a time.
    static constexpr std::size_t block_size = std::size_t{1} << 18;

    // The longest line the reader returns, in bytes of the file: far above
    // any line of a real PGN file or text table (a game record holds at most
    // 64 KB of comment text); a longer line is skipped.
    static constexpr std::size_t max_line_length = std::size_t{1} << 20;

    // Reads the next line (without its line end) into line; false at the end
    // of the file or after a read error (then error() says what failed).
    bool next_line(std::string& line);

    // The same, without a copy: line stays valid until the next call.
    bool next_line(std::string_view& line);

    // Number of lines returned so far: the 1-based number of the last line.
    std::int64_t line_number() const { return line_number_; }

    // True when the last line returned was longer than max_line_length: it
    // came empty, its text passed over.
    bool line_skipped() const { return !skipped_lines_.empty() && skipped_lines_.back() == line_number_; }

    // The numbers of the lines skipped so far, in file order.
    const std::vector<std::int64_t>& skipped_lines() const { return skipped_lines_; }

    // Characters of the last line returned that Windows-1252 lacks: each
    // became "?".
    std::size_t replaced_characters() const { return replaced_; }

    // Bytes consumed from the file so far (for progress displays).
    std::uint64_t bytes_consumed() const { return bytes_consumed_; }

    // Empty, or the description of a read error that ended the reading.
    const std::string& error() const { return error_; }

  private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    TextReader(std::unique_ptr<std::FILE, FileCloser> file, std::filesystem::path path);

    // Refills the buffer; false at end of file or on error.
    bool refill();
    // The delivered form of raw line bytes: a view of them, or of converted_;
    // an empty line for one that was too long (noted as skipped).
    std::string_view delivered(std::string_view raw, bool ascii, bool too_long);

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::filesystem::path path_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;  // next unread byte of buffer_
    std::size_t filled_ = 0;    // bytes of buffer_ holding data
    bool at_start_ = true;      // nothing read yet: a byte-order mark may follow
    bool at_end_ = false;
    bool skip_lf_ = false;  // the last line ended with a CR: a LF after it is part of that end
    std::int64_t line_number_ = 0;
    std::uint64_t bytes_consumed_ = 0;
    std::string raw_;        // a line that spans two reads, before conversion
    std::string converted_;  // the Windows-1252 form of a UTF-8 line
    std::string error_;
    std::vector<std::int64_t> skipped_lines_;
    std::size_t replaced_ = 0;  // characters of the last line that became "?"
};

}  // namespace korvane::pgn
