#pragma once

// Files written so that a crash, a full disk or a kill never leaves one
// half-done: the new file is written beside the target under a temporary
// name, flushed to the disk, then renamed over the target.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::gamefiles {

// A file written through a buffer: writes are collected and handed to the
// system in large blocks; finish() flushes the file to the disk. The first
// failure is kept (as errno) and every later call returns it.
class FlushedFile {
public:
    FlushedFile() = default;
    FlushedFile(const FlushedFile&) = delete;
    FlushedFile& operator=(const FlushedFile&) = delete;
    FlushedFile(FlushedFile&& other) noexcept;
    FlushedFile& operator=(FlushedFile&& other) noexcept;
    ~FlushedFile();

    // Creates path as a new file for writing: a file or link left there by an
    // earlier run is removed first, and the open neither follows a link nor
    // takes a file that appeared meanwhile. With mode_of naming an existing
    // file, the new file gets that file's permission bits, and its group
    // where the user may give it that group. Returns errno of a failure or 0.
    int create(const std::filesystem::path& path, const std::filesystem::path& mode_of = {});
    // Opens an existing file for writing at offset (its later bytes stay
    // until overwritten); returns errno of a failure or 0.
    int open_at(const std::filesystem::path& path, std::int64_t offset);
    // Adds bytes; returns errno of a failure (this or an earlier one) or 0.
    int write(std::span<const std::uint8_t> bytes);
    int write(std::string_view text);
    // Writes what is buffered, flushes the file to the disk and closes it;
    // returns errno of a failure or 0.
    int finish();
    // Closes the file without flushing what is buffered.
    void close_quietly();
    // Offset of the next byte written.
    std::int64_t position() const { return position_; }
    int error() const { return error_; }
    bool is_open() const { return fd_ >= 0; }

private:
    int flush_buffer();

    int fd_ = -1;
    int error_ = 0;
    std::int64_t position_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// Writes bytes to a new file (as FlushedFile::create makes it, with the
// permission bits of mode_of when that exists) and flushes it to the disk;
// returns errno of a failure or 0.
int write_flushed_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       const std::filesystem::path& mode_of = {});

// Cuts a file at length and flushes it (puts an appended file back as it
// was); returns errno of a failure or 0.
int truncate_flushed_file(const std::filesystem::path& path, std::int64_t length);

// Flushes a folder so that renames inside it reach the disk.
void sync_folder(const std::filesystem::path& folder);

// Removes a file, ignoring a failure.
void remove_quietly(const std::filesystem::path& path);

// The message for a file that could not be written: "Cannot write file:",
// the path and the system's description of the cause.
std::string write_failure(const std::filesystem::path& path, int error);

// The message for an existing file that the user may not write: "File is
// read-only - cannot overwrite:" and the path.
std::string read_only_failure(const std::filesystem::path& path);

// Nothing when path does not exist or the effective user may write it; else
// read_only_failure of it (or, when the path itself cannot be looked at,
// write_failure with the cause). Every command that replaces or appends to a file
// asks this first, so that a file the user protected stays as it is.
std::optional<std::string> overwrite_refusal(const std::filesystem::path& path);

// The file that a write of path changes: path itself, or, when path is a
// symbolic link, the file its chain of links ends at (which need not exist
// yet). A replacement is written beside that file and renamed over it, so
// the link stays a link and keeps pointing at the new contents.
std::filesystem::path link_target(const std::filesystem::path& path);

// Name of the file written beside target (beside the file a link target
// points at) before it replaces it.
std::filesystem::path replacing_path(const std::filesystem::path& target);

// Replaces target with bytes: writes them beside it under replacing_path,
// flushes and renames over the target (the file a link target points at),
// keeping the target's permission bits and group. Returns nothing on
// success, else the read-only or "Cannot write file:" message; the target
// then stays as it was.
std::optional<std::string> write_file_replacing(const std::filesystem::path& target,
                                                std::span<const std::uint8_t> bytes);

// A file replaced by a stream of writes: begin() creates the file beside the
// target, commit() flushes it and renames it over the target, abandon() (or
// the destructor without a commit) removes it and leaves the target alone.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    // Starts the new file for target (refused when the target exists and may
    // not be written); returns the failure message or nothing.
    std::optional<std::string> begin(const std::filesystem::path& target);
    // Adds bytes; returns the failure message (this or an earlier one) or nothing.
    std::optional<std::string> write(std::span<const std::uint8_t> bytes);
    std::optional<std::string> write(std::string_view text);
    // Adds the bytes of the file source as they are; with end_line, adds a
    // line end after them when they do not end with one. Returns the failure
    // message ("Cannot read file:" for the source) or nothing.
    std::optional<std::string> copy_file(const std::filesystem::path& source, bool end_line = false);
    // Flushes and renames over the target; on failure removes the new file.
    std::optional<std::string> commit();
    void abandon();
    const std::filesystem::path& target() const { return target_; }

private:
    std::filesystem::path target_;   // the path as the user named it
    std::filesystem::path written_;  // the file the new contents replace
    FlushedFile file_;
    bool open_ = false;
};

// For crash tests: a function called after each step of a file replacement
// (a file written and flushed, a rename done, an appended file cut back).
// Empty (the default) calls nothing.
void set_file_step_hook(std::function<void()> hook);
// Calls the hook, if one is set.
void file_step_done();

}  // namespace korvane::gamefiles
