// Buffered standard input: line ends, long lines, the end of input, and the
// test for waiting input agreeing with the buffer.
#include "engine/protocol/stdin_reader.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace vlek {
namespace {

// A pipe whose read end the reader takes as standard input.
class StdinReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        stdin_reader_reset(fds_[0]);
    }
    void TearDown() override {
        ::close(fds_[0]);
        if (fds_[1] >= 0) ::close(fds_[1]);
        stdin_reader_reset(0);
    }
    void write_text(const std::string& text) {
        ASSERT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void close_writer() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }
    int fds_[2] = {-1, -1};
};

TEST_F(StdinReaderTest, LinesLoseLfAndCrLf) {
    write_text("e4\r\nsetboard x\n\nlast");
    close_writer();
    std::string line;
    const char* expected[] = {"e4", "setboard x", "", "last"};
    for (const char* text : expected) {
        ASSERT_TRUE(stdin_read_line(line));
        EXPECT_EQ(line, text);
    }
    EXPECT_FALSE(stdin_read_line(line));
    EXPECT_FALSE(stdin_read_line(line));
}

TEST_F(StdinReaderTest, WaitingInputSeesBufferedLines) {
    EXPECT_EQ(input_available(), 0);
    write_text("one\ntwo\n");
    EXPECT_EQ(input_available(), 1);
    std::string line;
    ASSERT_TRUE(stdin_read_line(line));
    EXPECT_EQ(line, "one");
    // "two" was read into the buffer with "one": the pipe is empty now, and
    // the test must still report it.
    EXPECT_GT(stdin_buffered_count(), 0u);
    EXPECT_EQ(input_available(), 1);
    ASSERT_TRUE(stdin_read_line(line));
    EXPECT_EQ(line, "two");
    EXPECT_EQ(input_available(), 0);
    close_writer();
    EXPECT_EQ(input_available(), 1);  // the end of input is there to be read
    EXPECT_FALSE(stdin_read_line(line));
}

// A line longer than the reader holds is refused whole (no piece of it is
// returned as a line of its own); the next line comes whole.
TEST_F(StdinReaderTest, LongLineIsRefusedWhole) {
    const std::string long_line = "echo " + std::string(20000, 'y') + "!touch f";
    std::string all = long_line + "\nend\n";
    // Write from a child so that the pipe's capacity does not block the test.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds_[0]);
        size_t done = 0;
        while (done < all.size()) {
            const ssize_t n = ::write(fds_[1], all.data() + done, all.size() - done);
            if (n <= 0) ::_exit(1);
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    close_writer();
    std::string line;
    bool too_long = false;
    ASSERT_TRUE(stdin_read_line(line, kInputLineMax - 1, &too_long));
    EXPECT_TRUE(too_long);
    EXPECT_EQ(line, "");
    ASSERT_TRUE(stdin_read_line(line, kInputLineMax - 1, &too_long));
    EXPECT_FALSE(too_long);
    EXPECT_EQ(line, "end");
    EXPECT_FALSE(stdin_read_line(line));
    int status = 0;
    ::waitpid(child, &status, 0);
}

}  // namespace
}  // namespace vlek
