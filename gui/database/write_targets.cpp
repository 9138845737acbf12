#include "database/write_targets.h"

#include <array>
#include <fstream>
#include <system_error>

#include "database/open_database.h"
#include "database/save_game.h"
#include "gamefiles/cbf_files.h"
#include "gamefiles/cbf_format.h"

namespace korvane::database {

namespace fs = std::filesystem;
namespace gf = korvane::gamefiles;

namespace {

bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

}  // namespace

std::string target_question_text(const std::string& export_base, bool overwrite_allowed) {
    return "File  <" + export_base + ">  already exists.\r\n" +
           (overwrite_allowed ? "Do you want to overwrite, append or create a new file ?"
                              : "Do you want to append or create a new file ?");
}

bool cbf_target_exists(const std::string& base, gf::PendingReplacement* left) {
    const gf::PendingReplacement pending = gf::finish_pending_replacement(base);
    if (left != nullptr) *left = pending;
    return cbf_target_present(base);
}

bool cbf_target_present(const std::string& base) {
    // A pending index is a base being replaced, or made by a writer that was
    // killed before its files got their names: the next writer completes it.
    return is_file(gf::cbf_path(base)) || is_file(gf::cbi_path(base)) || is_file(gf::cbi_pending_path(base));
}

bool pgn_target_exists(const std::string& base) { return is_file(base + ".pgn"); }

namespace {

// True when base.cbi begins with an index header: its first two words, word
// 0 not zero.
bool index_has_header(const std::string& base) {
    std::ifstream in(gf::cbi_path(base), std::ios::binary);
    std::array<char, 2 * gf::cbi_word_size> header{};
    if (!in.read(header.data(), static_cast<std::streamsize>(header.size()))) return false;
    gf::CbfCodecState state;
    for (std::size_t i = 0; i < state.cbi_word.size(); ++i) state.cbi_word[i] = static_cast<std::uint8_t>(header[i]);
    return gf::get_cbi_word(state) != 0;
}

}  // namespace

bool appendable_pair(const std::string& base) {
    return is_file(gf::cbf_path(base)) && is_file(gf::cbi_path(base)) && index_has_header(base);
}

bool data_without_index(const std::string& base) {
    return is_file(gf::cbf_path(base)) && !(is_file(gf::cbi_path(base)) && index_has_header(base));
}

std::string missing_index_question(const std::string& base) {
    return std::string(cbi_missing_message) + "\r\n" + gf::cbf_path(base).string() + "\r\n" + overwrite_cbf_question;
}

bool same_database_file(const std::string& a, const std::string& b, const std::string& kind) {
    if (a.empty() || b.empty()) return false;
    if (kind == "pgn") return same_file(a + ".pgn", b + ".pgn");
    return same_file(gf::cbf_path(a), gf::cbf_path(b)) || same_file(gf::cbi_path(a), gf::cbi_path(b));
}

TargetChoice choose_write_target(const std::string& export_file, const std::string& kind,
                                 const std::string& open_base, const std::string& open_type,
                                 const TargetDialog& dialog) {
    // The check and the looks at the target's lock below wait for a writer
    // at work one writer wait in all (the command's, when it has one).
    gf::CommandWriterWait writer_wait;
    // A base that another program holds, writing its new files or with its
    // index pending, is waited for before anything is asked: one still
    // writing at the end of the wait would refuse the write whatever the
    // answer, so the command is told so and asks nothing.
    if (kind != type_pgn) {
        if (auto refusal = gf::pair_writer_refusal(export_file)) return {std::nullopt, std::move(refusal)};
    }
    gf::PendingReplacement left = gf::PendingReplacement::none;
    const bool exists = kind == type_pgn ? pgn_target_exists(export_file) : cbf_target_exists(export_file, &left);
    if (left != gf::PendingReplacement::none) {
        // The target's change is still pending: held by another program
        // (one that took it after the wait above), or one this user cannot
        // complete. Whatever the answer, the write would be refused: the
        // command is told why, as the write would tell it, and asks nothing.
        // A writer that finished at the last moment leaves the target to be
        // asked about.
        gf::WriterLock lock;
        if (auto refusal = gf::lock_pair(lock, export_file)) return {std::nullopt, std::move(refusal)};
    }
    if (!exists) return {WriteTarget{export_file, false, true}, std::nullopt};
    TargetQuestion question;
    question.export_base = export_file;
    question.overwrite_allowed = !(open_type == kind && same_database_file(export_file, open_base, kind));
    question.text = target_question_text(export_file, question.overwrite_allowed);
    if (!dialog) return {};
    const TargetReply reply = dialog(question);
    switch (reply.answer) {
        case TargetAnswer::overwrite:
            if (!question.overwrite_allowed) return {};
            return {WriteTarget{export_file, false}, std::nullopt};
        case TargetAnswer::append:
            return {WriteTarget{export_file, true}, std::nullopt};
        case TargetAnswer::new_file:
            if (reply.new_base.empty()) return {};
            return {WriteTarget{reply.new_base, false}, std::nullopt};
        case TargetAnswer::cancelled:
            break;
    }
    return {};
}

}  // namespace korvane::database
