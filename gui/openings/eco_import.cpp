/*
 * Turns the ECO text table into a CBF base in two passes. convert_eco_file reads every line into
 * memory, and parse_eco_lines groups the lines into openings. Each opening then goes through
 * eco_opening_record: it splits the move text with eco_move_tokens, replays the moves from the
 * start position on a shared work state, and fills a header from eco_table_number. Encoded records
 * are appended to one byte buffer along with their offsets. The index is built from those offsets,
 * and the pair is written only after the skip report has been shown.
 */
#include "openings/eco_import.h"

#include "chess/board.h"
#include "chess/san_match.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbi_index.h"
#include "pgn/text_reader.h"

#include <cmath>
#include <memory>

namespace korvane::openings {

namespace fs = std::filesystem;

namespace {

// The ECO code is cut from the untrimmed line at 0-based offset 37, three characters long.
constexpr std::size_t eco_column = 37;  // column 38, 0-based
constexpr std::size_t eco_width = 3;
// Each move takes four characters and one blank.
constexpr std::size_t move_group = 5;
// Cap on the move count stored in the single header byte.
constexpr int full_moves_max = 255;

// Only spaces are trimmed. A leading tab stays as the line's first character, and no line kind
// starts with a tab.
std::string trim_blanks(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

EcoTable parse_eco_lines(const std::vector<std::string>& lines)
{
    EcoTable table;
    std::string current_eco;  // no ECO line read yet: the empty text
    // Lines are numbered from 1, and blank lines are counted too, so each number is the line's
    // place in lines.
    std::int64_t number = 0;
    for (const std::string& line : lines) {
        ++number;
        const std::string trimmed = trim_blanks(line);
        if (trimmed.empty()) continue;
        const char first = trimmed[0];
        if (first == '-') {
            // A line shorter than 38 characters clears the current ECO text; it does not keep the
            // previous one.
            current_eco = line.size() > eco_column ? line.substr(eco_column, eco_width) : std::string();
        } else if (first == '1') {
            if (table.openings.empty()) {
                table.orphan_move_lines.push_back(number);
                continue;
            }
            EcoOpening& o = table.openings.back();
            // A first-move line replaces the opening's moves, so a second line starting with 1
            // drops what came before it. substr(2) removes the "1." prefix: "1.e2e4 e7e5" gives
            // "e2e4 e7e5 ". The ECO text is taken here, at the move line, not at the name line.
            o.move_text = trimmed.substr(std::min<std::size_t>(2, trimmed.size())) + " ";
            o.eco_text = current_eco;
        } else if (first >= 'a' && first <= 'h') {
            if (table.openings.empty()) {
                table.orphan_move_lines.push_back(number);
                continue;
            }
            table.openings.back().move_text += trimmed + " ";
        } else if (first >= 'A' && first <= 'E') {
            // Only lines starting with A to E start an opening. The opening keeps the name line's
            // number for the report.
            table.openings.push_back(EcoOpening{trimmed, {}, {}, number});
        }
    }
    return table;
}

int eco_table_number(std::string_view eco_text)
{
    // Example: "B12" gives 100 * 1 + 10 * 1 + 2 + 1 = 113. So "A00" gives 1 and "E99" gives 500,
    // which leaves 0 for no code.
    if (eco_text.size() < 3 || eco_text[0] < 'A' || eco_text[0] > 'E') return 0;
    const char d1 = eco_text[1];
    const char d2 = eco_text[2];
    if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') return 0;
    return 100 * (eco_text[0] - 'A') + 10 * (d1 - '0') + (d2 - '0') + 1;
}

std::vector<std::string> eco_move_tokens(std::string_view move_text)
{
    // The count is rounded, so a last move without its trailing blank still counts. "e2e4 e7e5"
    // has 9 characters, 9 / 5 = 1.8, which gives 2 tokens. A token that would start past the end
    // is empty, and the last token may be shorter than four characters.
    const auto n = static_cast<std::size_t>(std::lround(static_cast<double>(move_text.size()) / move_group));
    std::vector<std::string> tokens;
    tokens.reserve(n);
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t at = j * move_group;
        tokens.emplace_back(at < move_text.size() ? move_text.substr(at, 4) : std::string_view());
    }
    return tokens;
}

std::variant<gamefiles::CbfRecord, std::string> eco_opening_record(const EcoOpening& opening, chess::GameState& work)
{
    const std::vector<std::string> tokens = eco_move_tokens(opening.move_text);
    if (tokens.size() > static_cast<std::size_t>(chess::stream_size)) return std::string("too many moves");
    work.board_level = 0;
    // The work state is shared by all openings, so the level, the position and the side to move
    // are set again for each opening.
    chess::setup_start_position(work);
    work.level().white_to_move = true;
    std::vector<bool> flags(tokens.size(), false);
    const chess::EncodeResult encoded = chess::encode_san_moves(work, tokens, flags);
    // The opening is rejected if the encoder reports a failure or if it encodes fewer plies than
    // there are tokens. The encoder's own error text is used as the reason when it has one.
    if (!encoded.complete || work.ply_count != static_cast<int>(tokens.size())) {
        return encoded.error.empty() ? std::string("a move does not encode") : encoded.error;
    }
    const int e = eco_table_number(opening.eco_text);
    // An opening with an empty or malformed ECO text gets number 0 for its header bits.
    const gamefiles::EcoHeaderBits bits = gamefiles::eco_header_bits(e);
    gamefiles::CbfRecord record;
    record.header.year = gamefiles::cbf_year_unknown;
    record.header.result = gamefiles::cbf_result_none;
    record.header.player_len_byte = bits.player_len_bits;
    record.header.source_len_byte = bits.source_len_bits;
    record.header.white_elo = 0;
    record.header.black_elo = 0;
    record.header.flags = bits.flags_bits;
    record.header.eco_sub = 0;
    // Header byte 12 holds the encoder's move count, capped at 255, or 0 for an opening with no
    // moves.
    record.header.byte12 = static_cast<std::uint8_t>(tokens.empty() ? 0 : std::min(encoded.move_count, full_moves_max));
    record.player = eco_player_text;
    record.source = opening.name.substr(0, gamefiles::cbf_string_max);
    // Only the first ply_count bytes of the work state's move buffer belong to this opening.
    record.move_bytes.assign(work.move_bytes.begin(), work.move_bytes.begin() + work.ply_count);
    return record;
}

EcoImportResult convert_eco_file(const fs::path& table_path, const fs::path& target_base,
                                 chess::WindowServices& window)
{
    EcoImportResult result;
    std::error_code error;
    // 1. A missing table ends the command silently.
    if (!fs::is_regular_file(table_path, error)) return result;
    auto opened = pgn::TextReader::open(table_path);
    if (auto* message = std::get_if<std::string>(&opened)) {
        result.message = *message;
        window.message_box(result.message);
        return result;
    }
    window.set_busy_pointer(true);
    // First pass: the whole table into memory.
    std::vector<std::string> lines;
    std::vector<std::int64_t> long_lines;  // skipped by the reader: taken as empty
    {
        pgn::TextReader& reader = std::get<pgn::TextReader>(opened);
        std::string line;
        while (reader.next_line(line)) lines.push_back(line);
        long_lines = reader.skipped_lines();
    }
    const EcoTable table = parse_eco_lines(lines);
    // Second pass: one record per opening.
    auto work = std::make_unique<chess::GameState>();
    gamefiles::CbfCodecState codec;
    std::vector<std::uint8_t> data;
    // The offsets start with one 0, then get each record's start, then the total size at the end.
    // Two records of 30 and 40 bytes give {0, 0, 30, 70}.
    std::vector<std::int64_t> offsets(1, 0);
    std::string skipped;
    // The report lists overlong lines first, then move lines that came before any name, then
    // failed openings in table order.
    for (const std::int64_t line : long_lines) {
        skipped += "line " + std::to_string(line) + ": longer than " +
                   std::to_string(pgn::TextReader::max_line_length >> 20) + " MB\r\n";
    }
    for (const std::int64_t line : table.orphan_move_lines) {
        skipped += "line " + std::to_string(line) + ": moves before the first opening name\r\n";
    }
    std::int64_t i = 0;
    for (const EcoOpening& opening : table.openings) {
        ++i;
        // Panel 9 shows the opening's 1-based number. Openings that fail are counted too.
        window.set_status_panel(9, std::to_string(i));
        window.process_events();
        auto record = eco_opening_record(opening, *work);
        if (auto* cause = std::get_if<std::string>(&record)) {
            skipped += "line " + std::to_string(opening.line) + " " + opening.name + ": " + *cause + "\r\n";
            continue;
        }
        offsets.push_back(static_cast<std::int64_t>(data.size()));
        const std::vector<std::uint8_t> stored = gamefiles::encode_record(codec, std::get<gamefiles::CbfRecord>(record));
        data.insert(data.end(), stored.begin(), stored.end());
        ++result.games;
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    // The index is encoded with the same codec state that encoded the records, after all of them.
    const std::vector<std::uint8_t> index = gamefiles::encode_cbi_index(codec, offsets);
    window.set_busy_pointer(false);
    // The report is shown before the write, so it appears even when the write then fails.
    if (!skipped.empty()) window.message_box("Openings not converted:\r\n" + skipped);
    // On a write failure, converted stays false while games still counts the openings that
    // encoded.
    if (auto failure = gamefiles::write_cbf_pair(target_base, data, index)) {
        result.message = *failure;
        window.message_box(result.message);
        return result;
    }
    result.converted = true;
    result.base = target_base;
    result.message = "File converted to " + gamefiles::cbf_path(target_base).string();
    window.message_box(result.message);
    return result;
}

}  // namespace korvane::openings
