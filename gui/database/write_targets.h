// The targets of the commands that write games: whether a target exists,
// whether it is the open database, and the question frmMessage asks when a
// target exists (overwrite, append or choose a new file). The dialog itself
// is a window's; the commands reach it through a TargetDialog.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "gamefiles/cbf_files.h"

namespace korvane::database {

// The message for a target that exists where a new one was to be written.
inline std::string target_exists_failure(const std::string& base) {
    return "File already exists:\r\n" + base;
}

// Answers of frmMessage's file question.
enum class TargetAnswer { cancelled, overwrite, append, new_file };

// What the file question shows: the target asked about, and whether
// Overwrite is offered (not for the open database).
struct TargetQuestion {
    std::string export_base;
    bool overwrite_allowed = true;
    std::string text;  // Label1
};

// The user's answer; for new_file, new_base is the chosen target without
// extension (the dialog asks again when the save dialog is cancelled, so a
// new_file answer always names one).
struct TargetReply {
    TargetAnswer answer = TargetAnswer::cancelled;
    std::string new_base;
};

// Shows frmMessage for a question and returns the answer.
using TargetDialog = std::function<TargetReply(const TargetQuestion&)>;

// The target a command writes into.
struct WriteTarget {
    std::string base;     // path without extension
    bool append = false;  // add to the existing games, else replace the target
    // The target did not exist when it was chosen: should another program
    // make it meanwhile, it is not replaced.
    bool must_be_new = false;
};

// Label1 of the file question.
std::string target_question_text(const std::string& export_base, bool overwrite_allowed);

// The files of a CBF target exist (either of the pair, extensions in any
// case, or an index that a replacement left pending), once a replacement
// found pending has been waited for and finished
// (finish_pending_replacement). left, when given, is set to what is left of
// that replacement.
bool cbf_target_exists(const std::string& base, gamefiles::PendingReplacement* left = nullptr);
// The files of a CBF target are there now, as cbf_target_exists counts them,
// without waiting for a writer: a base that another program is changing, or
// whose change a killed writer left pending, is there.
bool cbf_target_present(const std::string& base);

// True when base is a pair that games can be appended to: both files exist
// and the index begins with its header (word 0 not zero). After an index
// without it (empty, too short) an append would write from the start of the
// data file, over its old games: every append asks first whether the data
// file is to be overwritten (missing_index_question).
bool appendable_pair(const std::string& base);
// The data file of base exists while its index is missing or has no header.
bool data_without_index(const std::string& base);
// "CBI File does not exist:", the data file's path and "Overwrite the CBF file ?".
std::string missing_index_question(const std::string& base);
// base.pgn exists.
bool pgn_target_exists(const std::string& base);

// True when the two base paths name the same pair on disk (or, for kind
// "pgn", the same ".pgn" file): files are compared, not path texts.
bool same_database_file(const std::string& a, const std::string& b, const std::string& kind);

// What choose_write_target decided: the target, or nothing when the user
// gave no answer or the target was refused. A refused target's message is
// refusal, which the command shows in place of the question.
struct TargetChoice {
    std::optional<WriteTarget> target;
    std::optional<std::string> refusal;
};

// Decides the target of a command that writes into export_file: a target
// that does not exist is new; an existing one is asked about (Overwrite not
// offered when it is the open database open_base of type open_type). A CBF
// target whose lock a live writer holds (still writing its new files, or
// with its index pending) is waited for first, what is left of the
// command's writer wait; one still held at its end, or whose replacement is
// still pending (one this user cannot complete), is not asked about: it is
// refused with the message of its lock (the busy message, or the lock
// file's failure). Overwrite deletes nothing: the command replaces the
// target once its new files are complete.
TargetChoice choose_write_target(const std::string& export_file, const std::string& kind,
                                 const std::string& open_base, const std::string& open_type,
                                 const TargetDialog& dialog);

}  // namespace korvane::database
