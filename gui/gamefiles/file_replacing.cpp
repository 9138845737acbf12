/*
 * Writes files so that a failure before the final rename leaves the old file as it was.
 * FlushedFile gathers writes in a 1 MiB buffer and keeps the first error, so every later write and
 * finish return it; finish flushes, fsyncs and closes. ReplacingFile writes through a ".new" file
 * beside the file that the target's chain of links ends at. commit finishes that file, renames it
 * over the old one and syncs the folder, while abandon, also run by the destructor, removes the
 * temporary file. The step hook runs once the new file is on disk and again after the rename, so
 * tests can act between the steps.
 */
#include "gamefiles/file_replacing.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace korvane::gamefiles {

namespace fs = std::filesystem;

namespace {

// 1 MiB. Smaller writes are gathered, and a single write at least this large goes straight to the
// file after the buffer is flushed.
constexpr std::size_t buffer_size = std::size_t{1} << 20;

// A function-local static gives one hook for the process, empty until set_file_step_hook fills it.
std::function<void()>& step_hook()
{
    static std::function<void()> hook;
    return hook;
}

// Writes all bytes to fd; returns errno of a failure or 0.
int write_all(int fd, const std::uint8_t* data, std::size_t size)
{
    // write may store fewer bytes than asked, so the loop continues from where it stopped. A
    // signal interruption (EINTR) retries, and any other error returns at once.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

}  // namespace

// The source's descriptor becomes -1, so its destructor closes nothing that this object now owns.
FlushedFile::FlushedFile(FlushedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      position_(other.position_),
      buffer_(std::move(other.buffer_))
{
}

FlushedFile& FlushedFile::operator=(FlushedFile&& other) noexcept
{
    if (this != &other) {
        // This object's own descriptor is closed and its unflushed bytes dropped before it takes
        // the other's.
        close_quietly();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        position_ = other.position_;
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

FlushedFile::~FlushedFile() { close_quietly(); }

// create returns its error and also stores it in error_. So after a failed create, every later
// write and finish return that same error instead of writing.
int FlushedFile::create(const fs::path& path, const fs::path& mode_of)
{
    close_quietly();
    error_ = 0;
    position_ = 0;
    buffer_.clear();
    // A file of a killed run, or a link someone placed there, is removed
    // (the link itself, never what it points at).
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return error_ = errno;
    }
    // O_EXCL makes the open fail with EEXIST if another file has taken the name since the unlink,
    // rather than writing into it. The 0666 mode is narrowed by the process umask.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        return error_ = errno;
    }
    // The new file takes the group and permission bits of mode_of, so a replacement keeps the old
    // file's rights. When mode_of is empty or cannot be read, the mode from the open stays.
    struct stat old {};
    if (!mode_of.empty() && ::stat(mode_of.c_str(), &old) == 0) {
        // The group first: a change of group may clear the set-group bit,
        // which the mode then puts back. A group the user may not give a
        // file (not one of the user's groups) stays the user's own.
        if (::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) {
            error_ = errno;
        } else if (::fchmod(fd_, old.st_mode & 07777) != 0) {
            error_ = errno;
        }
    }
    return error_;
}

// position_ starts at the given offset and counts on from there. Without O_CREAT, a missing file
// makes the open fail.
int FlushedFile::open_at(const fs::path& path, std::int64_t offset)
{
    close_quietly();
    error_ = 0;
    position_ = offset;
    buffer_.clear();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return error_;
    }
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        error_ = errno;
    }
    return error_;
}

// The buffer is emptied even when the write fails, so after an error its bytes are dropped and
// nothing more is written.
int FlushedFile::flush_buffer()
{
    if (error_ == 0 && !buffer_.empty()) {
        error_ = write_all(fd_, buffer_.data(), buffer_.size());
    }
    buffer_.clear();
    return error_;
}

// Example: with 700 KiB buffered, a 500 KiB write flushes the 700 KiB and then buffers the 500
// KiB; a 2 MiB write flushes and then goes straight to the file. Flushing first keeps the bytes in
// order.
int FlushedFile::write(std::span<const std::uint8_t> bytes)
{
    if (error_ != 0) {
        return error_;
    }
    if (fd_ < 0) {
        return error_ = EBADF;
    }
    if (buffer_.size() + bytes.size() > buffer_size) {
        if (flush_buffer() != 0) {
            return error_;
        }
        if (bytes.size() >= buffer_size) {
            error_ = write_all(fd_, bytes.data(), bytes.size());
            position_ += static_cast<std::int64_t>(bytes.size());
            return error_;
        }
    }
    // The buffer is reserved once at full size, so later inserts below the limit never grow it
    // again.
    if (buffer_.capacity() < buffer_size) {
        buffer_.reserve(buffer_size);
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    position_ += static_cast<std::int64_t>(bytes.size());
    return 0;
}

int FlushedFile::write(std::string_view text)
{
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// fsync runs only when every write succeeded, but the descriptor is always closed. The first error
// wins. A second finish finds fd_ at -1 and returns the stored error, or EBADF.
int FlushedFile::finish()
{
    if (fd_ < 0) {
        return error_ != 0 ? error_ : EBADF;
    }
    flush_buffer();
    if (error_ == 0 && ::fsync(fd_) != 0) {
        error_ = errno;
    }
    if (::close(fd_) != 0 && error_ == 0) {
        error_ = errno;
    }
    fd_ = -1;
    return error_;
}

// The unflushed buffer is discarded, not written, so an abandoned or destroyed file never receives
// its pending bytes.
void FlushedFile::close_quietly()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    buffer_.clear();
}

int write_flushed_file(const fs::path& path, std::span<const std::uint8_t> bytes, const fs::path& mode_of)
{
    FlushedFile file;
    if (const int error = file.create(path, mode_of); error != 0) {
        return error;
    }
    // A failed write keeps its error in the file object, and finish returns it.
    file.write(bytes);
    return file.finish();
}

int truncate_flushed_file(const fs::path& path, std::int64_t length)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int result = 0;
    // Returns the errno of whichever of the truncation or the fsync failed, and closes the file in
    // either case.
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0 || ::fsync(fd) != 0) {
        result = errno;
    }
    ::close(fd);
    return result;
}

// The folder is fsynced so that a rename inside it stays on disk. An empty folder, as the parent
// of a bare file name, means the current directory. Failures are ignored.
void sync_folder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void remove_quietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::string write_failure(const fs::path& path, int error)
{
    return "Cannot write file:\r\n" + path.string() + "\r\n" + std::strerror(error);
}

std::string read_only_failure(const fs::path& path)
{
    return "File is read-only - cannot overwrite:\r\n" + path.string();
}

// AT_EACCESS checks with the effective user and group. A name that does not exist yet (ENOENT or
// ENOTDIR) is not refused, because the write will create it.
std::optional<std::string> overwrite_refusal(const fs::path& path)
{
    // The rights the write will run with (the effective user's) decide.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT || errno == ENOTDIR) {
        return std::nullopt;
    }
    if (errno == EACCES || errno == EPERM || errno == EROFS) {
        return read_only_failure(path);
    }
    // Any other cause (a name too long, a loop of links) is told as it is.
    return write_failure(path, errno);
}

// A relative link target is resolved against the link's own folder. A dangling link gives the path
// it names, so a write creates that file. The walk stops after 40 links.
fs::path link_target(const fs::path& path)
{
    fs::path current = path;
    // A loop of links ends the walk; the write then fails on the loop.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(current, error)) {
            break;
        }
        const fs::path next = fs::read_symlink(current, error);
        if (error) {
            break;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

// The temporary name sits beside the resolved file, in the same folder, so that the rename in
// commit moves it within one folder.
fs::path replacing_path(const fs::path& target)
{
    fs::path path = link_target(target);
    path += ".new";
    return path;
}

std::optional<std::string> write_file_replacing(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    ReplacingFile file;
    if (auto failure = file.begin(target)) {
        return failure;
    }
    if (auto failure = file.write(bytes)) {
        return failure;
    }
    return file.commit();
}

ReplacingFile::~ReplacingFile() { abandon(); }

// written_ is the file that the target's links end at. Its group and mode are copied to the
// temporary file, and a temporary file left by a failed create is removed. Messages name target_,
// the name the caller gave.
std::optional<std::string> ReplacingFile::begin(const fs::path& target)
{
    abandon();
    target_ = target;
    written_ = link_target(target);
    if (auto refusal = overwrite_refusal(written_)) {
        return refusal;
    }
    if (const int error = file_.create(replacing_path(written_), written_); error != 0) {
        remove_quietly(replacing_path(written_));
        return write_failure(target, error);
    }
    open_ = true;
    return std::nullopt;
}

std::optional<std::string> ReplacingFile::write(std::span<const std::uint8_t> bytes)
{
    if (const int error = file_.write(bytes); error != 0) {
        return write_failure(target_, error);
    }
    return std::nullopt;
}

std::optional<std::string> ReplacingFile::write(std::string_view text)
{
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// With end_line, "\r\n" is added when the source's last byte is not a line end. An empty source
// leaves last at '\n', so nothing is added. For example, a file ending in "x" gets "\r\n" and one
// ending in "\r" gets nothing.
std::optional<std::string> ReplacingFile::copy_file(const fs::path& source, bool end_line)
{
    const std::string unreadable = "Cannot read file:\r\n" + source.string();
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return unreadable + "\r\n" + std::strerror(errno);
    }
    std::vector<std::uint8_t> chunk(buffer_size);
    std::optional<std::string> failure;
    std::uint8_t last = '\n';
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failure = unreadable + "\r\n" + std::strerror(errno);
            break;
        }
        if (got == 0) {
            break;
        }
        last = chunk[static_cast<std::size_t>(got) - 1];
        if ((failure = write(std::span(chunk.data(), static_cast<std::size_t>(got))))) {
            break;
        }
    }
    ::close(fd);
    if (!failure && end_line && last != '\n' && last != '\r') {
        failure = write(std::string_view("\r\n"));
    }
    return failure;
}

std::optional<std::string> ReplacingFile::commit()
{
    if (!open_) {
        return write_failure(target_, EBADF);
    }
    const fs::path temporary = replacing_path(written_);
    // The new file is flushed and fsynced before the rename, so the name never points at a partly
    // written file. On failure abandon removes the temporary file and the old file stays as it
    // was.
    if (const int error = file_.finish(); error != 0) {
        abandon();
        return write_failure(target_, error);
    }
    file_step_done();
    if (::rename(temporary.c_str(), written_.c_str()) != 0) {
        const int error = errno;
        abandon();
        return write_failure(target_, error);
    }
    // open_ is cleared once the temporary name is gone, so the destructor's abandon removes
    // nothing afterwards.
    open_ = false;
    sync_folder(written_.parent_path());
    file_step_done();
    return std::nullopt;
}

void ReplacingFile::abandon()
{
    // Acts only while a file is open, so calling it again, or after commit, does nothing.
    if (open_) {
        file_.close_quietly();
        remove_quietly(replacing_path(written_));
        open_ = false;
    }
}

void set_file_step_hook(std::function<void()> hook) { step_hook() = std::move(hook); }

// Called by commit once the new file is on disk and again after the rename and the folder sync.
void file_step_done()
{
    if (step_hook()) {
        step_hook()();
    }
}

}  // namespace korvane::gamefiles
