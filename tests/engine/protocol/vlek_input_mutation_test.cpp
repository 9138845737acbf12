// Bad input lines fed to the built engine through a pipe: mutated FEN
// records, random move words, very long lines, junk bytes, bad numbers for
// perftest, go and setoption, input of missing files. The engine never
// crashes or hangs (every transcript runs under a time limit and ends by
// "quit" with status 0), and after every bad line it still answers "fen"
// with a legal position (console) or "readyok" and a bestmove (UCI).
// Random orders of the commands that set up, switch sides, take back,
// search and analyse leave a legal position too and keep "ping" answered.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "position_rule.h"

namespace {

namespace fs = std::filesystem;

// Runs vlek in a fresh folder with the given input, killed after
// time_limit seconds; returns its output and sets status (137 when killed).
// The limits catch a hang, not slowness: they leave room for a loaded machine.
std::string run_vlek(const std::string& input, int time_limit, int& status,
                     const std::vector<std::pair<std::string, std::string>>& files = {}) {
    static int counter = 0;
    const fs::path dir = fs::temp_directory_path() /
                         ("vlek_mutation_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "stdin.txt", std::ios::binary) << input;
    for (const auto& [name, text] : files) std::ofstream(dir / name, std::ios::binary) << text;
    const std::string command = "cd '" + dir.string() + "' && timeout -s KILL " + std::to_string(time_limit) +
                                " '" VLEK_EXECUTABLE "' < stdin.txt 2>stderr.txt";
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        const int raw = ::pclose(pipe);
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string errors;
    if (std::FILE* err = std::fopen((dir / "stderr.txt").c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, err)) > 0) errors.append(buffer, n);
        std::fclose(err);
    }
    if (!errors.empty()) output += "\n[stderr]\n" + errors;
    fs::remove_all(dir);
    return output;
}

// The case count times KORVANE_MUTATION_SCALE (for a longer search by hand).
int scaled(int base) {
    const char* scale = std::getenv("KORVANE_MUTATION_SCALE");
    const long factor = scale != nullptr ? std::strtol(scale, nullptr, 10) : 1;
    return factor > 1 ? static_cast<int>(base * factor) : base;
}

const std::vector<std::string> fens = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 99 120",
};

class Junk {
  public:
    explicit Junk(std::uint32_t seed) : random_(seed) {}
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }
    template <class T>
    const T& pick(const std::vector<T>& items) { return items[below(items.size())]; }

    // A FEN record with some damage.
    std::string fen() {
        std::string text = pick(fens);
        static const std::string alphabet = "pnbrqkPNBRQKx0123456789/ wb-KQkqeh36 \t";
        static const std::vector<std::string> tails = {
            " 99999999999999999999", " -1", " -2147483648 -9", " 0 0", " 4294967296 1", " x", " - - - -",
            " extra fields here", "/8/8/8", "////////", "9", "", " ", "\x01", " e9", " a0", " KQkqKQkq"};
        const int hits = 1 + static_cast<int>(below(4));
        for (int h = 0; h < hits; ++h) {
            if (text.empty()) text = pick(fens);
            switch (below(5)) {
                case 0: text[below(text.size())] = alphabet[below(alphabet.size())]; break;
                case 1: text.erase(below(text.size()), 1 + below(4)); break;
                case 2: text.insert(below(text.size() + 1), 1, alphabet[below(alphabet.size())]); break;
                case 3: text += pick(tails); break;
                default: text.resize(below(text.size() + 1)); break;
            }
        }
        return text;
    }

    // A word that looks like a move. Command names match case-insensitively
    // by any prefix ("Q" is "quit", "Ne" is "newgame"), so the word starts
    // with a piece letter and a file letter, or a file letter, followed by a
    // rank digit or "x": no command name holds that.
    std::string move_word() {
        static const std::string pieces = "KQRBNO";
        static const std::string files = "abcdefgh";
        static const std::string second = "12345678x";
        static const std::string rest = "abcdefgh12345678x=+#QRBNK-O!?/";
        std::string word;
        if (below(2) == 0) word += pieces[below(pieces.size())];
        word += files[below(files.size())];
        word += second[below(second.size())];
        const std::size_t length = below(6);
        for (std::size_t i = 0; i < length; ++i) word += rest[below(rest.size())];
        return word;
    }

    // A number argument that is wrong in some way.
    std::string bad_number() {
        static const std::vector<std::string> numbers = {
            "-1", "-2147483648", "2147483648", "99999999999999999999", "4294967297", "1e9", "0x10", "abc",
            "", "3.5", "-0", "+7", "9223372036854775808", "0"};
        return pick(numbers);
    }

    // A perftest argument that is wrong but asks for a short count: large
    // values run the deepest perft on purpose (a run without end), so they
    // are left out.
    std::string small_perft_argument() {
        static const std::vector<std::string> numbers = {
            "-1", "-2147483648", "-99999999999999999999", "1e9", "0x10", "abc", "", "3.5", "-0", "+3", "0", "2x"};
        return pick(numbers);
    }

    // Bytes that are no command (the first one is neither a letter nor a blank).
    std::string noise() {
        std::string text(1, "\x01\x7f~\x80\xff"[below(5)]);
        const std::size_t length = below(200);
        for (std::size_t i = 0; i < length; ++i) {
            char c = static_cast<char>(below(256));
            if (c == '\n') c = '\r';
            text += c;
        }
        return text;
    }

    std::string long_line() {
        static const std::vector<std::string> units = {"a", "e4 ", "setboard ", "x", "1", "/"};
        std::string unit = pick(units);
        std::string text = below(2) == 0 ? "setboard " : "";
        const std::size_t length = 1000 + below(200000);
        while (text.size() < length) text += unit;
        return text;
    }

  private:
    std::mt19937 random_;
};

// Checks a console transcript: one valid FEN after each "@@n" marker, the
// markers all there, "quit" reached.
void check_console(const std::string& output, int markers, int status, const std::string& input) {
    ASSERT_EQ(status, 0) << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
    static const std::regex fen_at_end("(\\S+ [wb] \\S+ \\S+ \\S+ \\S+)$");
    for (int k = 0; k < markers; ++k) {
        const std::string marker = "@@" + std::to_string(k) + "\n";
        const std::size_t at = output.find(marker);
        ASSERT_NE(at, std::string::npos) << "marker " << k << " missing";
        // The first line after the marker that ends with a FEN (search or
        // analysis output may come between them).
        std::size_t line_start = at + marker.size();
        std::string line;
        std::smatch m;
        bool found = false;
        while (!found && line_start < output.size() && output.compare(line_start, 2, "@@") != 0) {
            std::size_t line_end = output.find('\n', line_start);
            if (line_end == std::string::npos) line_end = output.size();
            line = output.substr(line_start, line_end - line_start);
            found = std::regex_search(line, m, fen_at_end);
            line_start = line_end + 1;
        }
        ASSERT_TRUE(found) << "no FEN after marker " << k << ": " << line;
        EXPECT_TRUE(vlek_test::legal_position(m[1].str())) << "after marker " << k << ": " << line;
    }
    EXPECT_EQ(output.find("[stderr]"), std::string::npos) << output.substr(output.find("[stderr]"));
    (void)input;
}

TEST(VlekInputMutation, ConsoleLinesNeverBreakThePosition) {
    Junk junk(808);
    const int transcripts = scaled(12);
    for (int t = 0; t < transcripts; ++t) {
        std::string input = "force\n";
        const int lines = 40;
        for (int k = 0; k < lines; ++k) {
            std::string bad;
            switch (junk.below(10)) {
                case 0:
                case 1: bad = "setboard " + junk.fen(); break;
                case 2:
                case 3: bad = junk.move_word(); break;
                case 4: bad = "perftest " + junk.small_perft_argument(); break;
                case 5: bad = junk.noise(); break;
                case 6: bad = junk.long_line(); break;
                case 7: bad = std::vector<std::string>{"input missing.txt", "input", "input /", "input .",
                                                        "input " + std::string(5000, 'f')}[junk.below(5)];
                        break;
                case 8:
                    if (junk.below(2) == 0) {
                        static const std::vector<std::string> setters = {"hash", "level", "time", "otim", "mn",
                                                                         "tu", "sd", "st", "ut1", "ut2", "rv"};
                        bad = junk.pick(setters) + " " + junk.bad_number() + " " + junk.bad_number();
                        break;
                    }
                    bad = "setoption name " + std::vector<std::string>{"Hash", "Ponder", "Clear Hash", "", "x"}[junk.below(5)] +
                              " value " + junk.bad_number();
                        break;
                default: bad = "setboard " + junk.pick(fens) + "\n" + junk.move_word() + " " + junk.move_word(); break;
            }
            input += bad + "\necho @@" + std::to_string(k) + "\nfen\n";
        }
        input += "quit\n";
        int status = -1;
        const std::string output = run_vlek(input, 180, status);
        check_console(output, lines, status, input);
        if (HasFailure()) {
            std::ofstream("/tmp/vlek_failed_input.txt", std::ios::binary) << input;
            return;
        }
    }
}

TEST(VlekInputMutation, UciLinesAreAnsweredAndGoAlwaysEndsWithABestMove) {
    Junk junk(909);
    for (int t = 0; t < scaled(6); ++t) {
        std::string input = "uci\nisready\n";
        int go_count = 0;
        int ready_count = 1;
        for (int k = 0; k < 30; ++k) {
            std::string bad;
            switch (junk.below(6)) {
                case 0: bad = "position fen " + junk.fen() + " moves " + junk.move_word() + " e2e4 " + junk.move_word(); break;
                case 1: bad = "position startpos moves " + junk.move_word() + " " + junk.noise(); break;
                case 2: bad = "position " + junk.noise(); break;
                case 3: bad = "setoption name " + std::vector<std::string>{"Hash", "Ponder", "Clear Hash", "", "MultiPV"}[junk.below(5)] +
                              " value " + junk.bad_number();
                        break;
                case 4: bad = junk.long_line(); break;
                default: {
                    static const std::vector<std::string> keys = {"depth", "movetime", "wtime", "btime", "winc",
                                                                  "binc", "movestogo", "nodes", "mate"};
                    bad = "go " + junk.pick(keys) + " " + junk.bad_number() + " " + junk.pick(keys) + " " +
                          junk.bad_number() + "\nstop";
                    ++go_count;
                    break;
                }
            }
            // Every line is followed by a plain search and a ready check.
            input += bad + "\nposition startpos\ngo depth 1\nisready\n";
            ++go_count;
            ++ready_count;
        }
        input += "quit\n";
        int status = -1;
        const std::string output = run_vlek(input, 180, status);
        ASSERT_EQ(status, 0) << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
        int bestmoves = 0;
        int readies = 0;
        std::size_t at = 0;
        while (at < output.size()) {
            std::size_t end = output.find('\n', at);
            if (end == std::string::npos) end = output.size();
            const std::string line = output.substr(at, end - at);
            if (line.rfind("bestmove ", 0) == 0) ++bestmoves;
            if (line == "readyok") ++readies;
            at = end + 1;
        }
        EXPECT_EQ(bestmoves, go_count) << "transcript " << t;
        EXPECT_EQ(readies, ready_count) << "transcript " << t;
        EXPECT_EQ(output.find("[stderr]"), std::string::npos) << output.substr(output.find("[stderr]"));
        if (HasFailure()) {
            std::ofstream("/tmp/vlek_failed_input.txt", std::ios::binary) << input;
            return;
        }
    }
}

// Lines per run of random command orders: a few thousand, fewer under the
// sanitizers (slower by a factor of ten or more).
#ifdef KORVANE_SANITIZE_BUILD
constexpr int order_lines = 300;
#else
constexpr int order_lines = 3000;
#endif

// One command of the vocabulary of positions, side switches, take-backs,
// searches and results, in a random order.
std::string order_command(Junk& junk) {
    static const std::vector<std::string> plain = {
        "force", "new", "white", "black", "reset", "undo", "undo 2", "undo 9", "remove", "go", "analyze",
        "exit", "result 1-0", "result *", "?", "move", "edit\n.", "edit\n#\nKe1\nRh1\nc\nKe8\n.",
        "edit\nc\nxe8\n."};
    static const std::vector<std::string> moves = {"e4", "e5", "Nf3", "Nc6", "d4", "d5", "e2e4", "e7e5",
                                                   "g1f3", "b8c6", "O-O", "Kd8", "Rh7", "Ke2", "Kf1"};
    switch (junk.below(4)) {
        case 0: return "setboard " + junk.pick(fens);
        case 1: return junk.pick(moves);
        default: return junk.pick(plain);
    }
}

TEST(VlekInputMutation, CommandOrdersKeepTheBoardLegal) {
    Junk junk(2718);
    const int transcripts = scaled(order_lines / 100);
    for (int t = 0; t < transcripts; ++t) {
        // Depth 1 keeps every search short; the book stays out of the searches.
        std::string input = "sd 1\nuse_book off\npos_learn 0\nbook_learn 0\n";
        if (junk.below(3) == 0) input += "xboard\nprotover 2\n";
        const int lines = 100;
        for (int k = 0; k < lines; ++k)
            input += order_command(junk) + "\necho @@" + std::to_string(k) + "\nfen\nping " + std::to_string(k) + "\n";
        input += "quit\n";
        int status = -1;
        const std::string output = run_vlek(input, 120, status);
        check_console(output, lines, status, input);
        for (int k = 0; k < lines; ++k)
            EXPECT_NE(output.find("pong " + std::to_string(k) + "\n"), std::string::npos) << "ping " << k;
        if (HasFailure()) {
            std::ofstream("/tmp/vlek_failed_input.txt", std::ios::binary) << input;
            return;
        }
    }
}

// Command scripts that open themselves, directly or through another, or that
// hold junk: each runs a bounded number of times, then standard input is read.
TEST(VlekInputMutation, ScriptsThatOpenThemselvesEnd) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"self.txt", "echo in self\ninput self.txt\n"},
        {"a.txt", "input b.txt\n"},
        {"b.txt", "echo in b\ninput a.txt\n"},
        {"junk.txt", std::string("\x01\xff\0garbage\nsetboard x\n", 22) + std::string(20000, 'z') + "\ninput\n"},
        {"vlek.ini", "input vlek.ini\n"},
    };
    int status = -1;
    const std::string output = run_vlek(
        "input self.txt\necho @@0\nfen\ninput a.txt\necho @@1\nfen\ninput junk.txt\necho @@2\nfen\nquit\n", 60,
        status, files);
    check_console(output, 3, status, "");
    EXPECT_NE(output.find("command scripts opened one from another"), std::string::npos);
}

// Games longer than the game record holds, typed and sent as one UCI
// position: the engine restarts its record and goes on.
TEST(VlekInputMutation, GamesLongerThanTheRecord) {
    const std::vector<std::string> typed = {"Nf3", "Nf6", "Ng1", "Ng8"};
    const std::vector<std::string> coordinates = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string console = "force\n";
    std::string uci = "uci\nposition startpos moves";
    for (int k = 0; k < 1100; ++k) {
        console += typed[static_cast<std::size_t>(k) % 4] + "\n";
        uci += " " + coordinates[static_cast<std::size_t>(k) % 4];
    }
    console += "echo @@0\nfen\nquit\n";
    uci += "\ngo depth 2\nisready\nquit\n";
    int status = -1;
    const std::string typed_output = run_vlek(console, 120, status);
    check_console(typed_output, 1, status, console);
    const std::string uci_output = run_vlek(uci, 120, status);
    ASSERT_EQ(status, 0) << uci_output.substr(uci_output.size() > 3000 ? uci_output.size() - 3000 : 0);
    EXPECT_NE(uci_output.find("\nbestmove "), std::string::npos);
    EXPECT_NE(uci_output.find("\nreadyok\n"), std::string::npos);
}

}  // namespace
