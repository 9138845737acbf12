#include "pgn/text_reader.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace korvane::pgn {
namespace {

constexpr char32_t zero_width_no_break_space = 0xFEFF;  // the byte-order mark

// The Unicode characters of the Windows-1252 codes 0x80..0x9F; the five
// codes that Windows-1252 leaves unassigned map to the C1 control of the
// same number, as Windows itself converts them.
constexpr char32_t windows1252_high_controls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool is_ascii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Decodes the UTF-8 sequence at bytes[i]; returns its length and sets the
// code point, or returns 0 when the bytes there are not a valid sequence.
std::size_t decode_utf8(std::string_view bytes, std::size_t i, char32_t& code_point) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    code_point = value;
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t code_point = 0;
        const std::size_t length = decode_utf8(bytes, i, code_point);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

char unicode_to_windows1252(char32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
        return static_cast<char>(code_point);
    }
    for (std::size_t k = 0; k < std::size(windows1252_high_controls); ++k) {
        if (windows1252_high_controls[k] == code_point) return static_cast<char>(0x80 + k);
    }
    return '?';
}

std::string line_to_windows1252(std::string_view line, std::size_t* replaced) {
    if (replaced != nullptr) *replaced = 0;
    if (is_ascii(line) || !is_valid_utf8(line)) return std::string(line);
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        char32_t code_point = 0;
        const std::size_t length = decode_utf8(line, i, code_point);
        // The whole line was checked above. A byte-order mark inside the
        // text (files joined with cat) is no character and is dropped.
        if (code_point != zero_width_no_break_space) {
            const char byte = unicode_to_windows1252(code_point);
            if (byte == '?' && code_point != U'?' && replaced != nullptr) ++*replaced;
            out.push_back(byte);
        }
        i += length;
    }
    return out;
}

std::string skipped_lines_message(const std::filesystem::path& file,
                                  const std::vector<std::int64_t>& lines) {
    constexpr std::size_t listed = 10;
    const bool one = lines.size() == 1;
    std::string text = std::string(one ? "Line" : "Lines") + " longer than " +
                       std::to_string(TextReader::max_line_length >> 20) + " MB skipped:\r\n" +
                       file.string() + "\r\n" + (one ? "line " : "lines ");
    for (std::size_t k = 0; k < lines.size() && k < listed; ++k) {
        if (k > 0) text += ", ";
        text += std::to_string(lines[k]);
    }
    if (lines.size() > listed) text += " and " + std::to_string(lines.size() - listed) + " more";
    return text;
}

namespace {

// The first line end (LF or CR) in [p, stop), or stop; high is set when a
// byte above 0x7F comes before it. Eight bytes are tested at a time.
const char* find_line_end(const char* p, const char* const stop, bool& high) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        while (stop - p >= 8) {
            std::uint64_t x = 0;
            std::memcpy(&x, p, sizeof x);
            const std::uint64_t lf = x ^ (ones * '\n');
            const std::uint64_t cr = x ^ (ones * '\r');
            // The lowest marked byte is the first byte equal to LF or CR.
            const std::uint64_t ends = (((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs;
            if (ends != 0) {
                const int at = std::countr_zero(ends) / 8;
                const std::uint64_t before = (std::uint64_t{1} << (8 * at)) - 1;
                if ((x & highs & before) != 0) high = true;
                return p + at;
            }
            if ((x & highs) != 0) high = true;
            p += 8;
        }
    }
    while (p != stop && *p != '\n' && *p != '\r') {
        if (static_cast<unsigned char>(*p) >= 0x80) high = true;
        ++p;
    }
    return p;
}

}  // namespace

std::variant<TextReader, std::string> TextReader::open(const std::filesystem::path& path) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return "Cannot open " + path.string() + ": " + std::strerror(errno);
    }
    if (std::filesystem::is_directory(path)) {
        return "Cannot read " + path.string() + ": it is a folder";
    }
    return TextReader(std::move(file), path);
}

TextReader::TextReader(std::unique_ptr<std::FILE, FileCloser> file, std::filesystem::path path)
    : file_(std::move(file)), path_(std::move(path)), buffer_(block_size) {}

bool TextReader::refill() {
    if (at_end_) return false;
    position_ = 0;
    filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
    if (filled_ == 0) {
        at_end_ = true;
        if (std::ferror(file_.get())) {
            error_ = "Cannot read " + path_.string() + ": read error after line " +
                     std::to_string(line_number_);
        }
        return false;
    }
    if (at_start_) {
        at_start_ = false;
        // A byte-order mark split over two reads cannot happen: the first
        // read of a regular file returns at least three bytes when it has them.
        if (filled_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) {
            position_ = 3;
            bytes_consumed_ += 3;
        }
    }
    return true;
}

std::string_view TextReader::delivered(std::string_view raw, bool ascii, bool too_long) {
    ++line_number_;
    replaced_ = 0;
    if (too_long) {
        skipped_lines_.push_back(line_number_);
        return {};
    }
    if (ascii || !is_valid_utf8(raw)) return raw;
    converted_ = line_to_windows1252(raw, &replaced_);
    return converted_;
}

bool TextReader::next_line(std::string& line) {
    std::string_view view;
    if (!next_line(view)) return false;
    line.assign(view);
    return true;
}

bool TextReader::next_line(std::string_view& line) {
    // A line lying whole in the buffer is handed out where it lies; one that
    // spans two reads is gathered in raw_. A line found too long is no
    // longer gathered: the rest of it is only passed over.
    raw_.clear();
    bool gathered = false;  // raw_ holds the start of the line
    bool too_long = false;  // the line has passed max_line_length
    bool ascii = true;
    // Adds bytes of the line to raw_, or notes that the line is too long.
    const auto gather = [&](const char* bytes, std::size_t length) {
        if (too_long) return;
        if (raw_.size() + length > max_line_length) {
            too_long = true;
            raw_.clear();
            return;
        }
        raw_.append(bytes, length);
    };
    for (;;) {
        if (position_ == filled_) {
            if (!refill()) break;
            continue;  // the block may have held only a byte-order mark
        }
        const char* const start = buffer_.data() + position_;
        const char* const stop = buffer_.data() + filled_;
        bool high = false;
        const char* const end = find_line_end(start, stop, high);
        if (high) ascii = false;
        const auto length = static_cast<std::size_t>(end - start);
        if (end == stop) {
            gather(start, length);
            gathered = true;
            position_ = filled_;
            bytes_consumed_ += length;
            continue;
        }
        position_ += length + 1;
        bytes_consumed_ += length + 1;
        std::string_view raw(start, length);
        if (gathered || length > max_line_length) {
            gather(start, length);
            gathered = true;
            raw = raw_;
        }
        if (*end == '\r') {
            // A CR followed by LF is one line end, also across two reads.
            if (position_ == filled_) {
                if (!gathered) {
                    raw_.assign(start, length);
                    raw = raw_;
                }
                refill();
            }
            if (position_ < filled_ && buffer_[position_] == '\n') {
                ++position_;
                ++bytes_consumed_;
            }
        }
        line = delivered(raw, ascii, too_long);
        return true;
    }
    if (!gathered || !error_.empty()) return false;
    line = delivered(raw_, ascii, too_long);
    return true;
}

}  // namespace korvane::pgn
