// End-to-end transcripts of the vlek binary driven through a pipe.
#include <gtest/gtest.h>

#include <string>

#include "vlek_runner.h"

namespace vlek_test {
namespace {

// The tests append a line end to this FEN, so a match is a full output line and not the front of a
// longer one such as a fullmove number of 10.
constexpr const char* start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The start position drawn from White's side, rank 8 first; it is matched whole, so the border
// lines and file letters must agree exactly too.
constexpr const char* start_diagram =
    " +---+---+---+---+---+---+---+---+\n"
    "8| r | n | b | q | k | b | n | r |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "7| p | p | p | p | p | p | p | p |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "6|   |   |   |   |   |   |   |   |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "5|   |   |   |   |   |   |   |   |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "4|   |   |   |   |   |   |   |   |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "3|   |   |   |   |   |   |   |   |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "2| P | P | P | P | P | P | P | P |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "1| R | N | B | Q | K | B | N | R |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "   a   b   c   d   e   f   g   h\n";

// Empty standard input makes the engine meet end of input at its first prompt; even so it must
// exit with status 0.
TEST(VlekTranscript, BannerWithoutIniFileThenEndOfInput) {
    VlekRun vlek;
    const std::string out = vlek.run("");
    EXPECT_EQ(vlek.exit_status, 0);
    // A find result of 0 means the banner is the very first output, with nothing printed before
    // it.
    EXPECT_EQ(
        out.find("Crafty is the magic word, Scid wants to see\nVlek (Velkorn) version 0.99.56\n\n"),
        0u)
        << out;
    EXPECT_NE(out.find("Type help for a (very unhelpful) list of commands\n"), std::string::npos);
    EXPECT_NE(out.find("\nfeature done=0\n"), std::string::npos);
    EXPECT_NE(out.find("Playing without ini file. Please read the documentation\n"),
              std::string::npos);
    EXPECT_NE(out.find("white ( 1): "), std::string::npos);  // the prompt
    // Matched character for character as the engine prints it.
    EXPECT_NE(out.find("End of file while attemting to read input"), std::string::npos);
}

TEST(VlekTranscript, PerftestOnTheStartPosition) {
    VlekRun vlek;
    const std::string out = vlek.run("perftest 3\nquit\n");
    // 20, 400 and 8902 are the standard perft counts for depths 1 to 3 from the start position,
    // right-aligned in a fixed width; the timing line must follow the last count directly.
    EXPECT_NE(out.find(" 1:              20\n 2:             400\n 3:            8902\nUsed "),
              std::string::npos)
        << out;
    EXPECT_EQ(vlek.exit_status, 0);
}

TEST(VlekTranscript, DisplayAndReversedDisplay) {
    VlekRun vlek;
    // Exactly two of the five commands draw from White's side; the second check finds rank 1
    // printed above rank 2, which only the reversed drawing has.
    const std::string out = vlek.run("display\nrv\nd\nreverse\nbd\n");
    EXPECT_EQ(count_of(out, start_diagram), 2) << out;
    EXPECT_NE(
        out.find("1| R | N | B | Q | K | B | N | R |\n +---+---+---+---+---+---+---+---+\n2| P"),
        std::string::npos);
}

TEST(VlekTranscript, TypedMovesForBothSidesAndFen) {
    VlekRun vlek;
    const std::string out = vlek.run("force\nfen\ne4\ne5\nNf3\nfen\nquit\n");
    EXPECT_NE(out.find(std::string(start_fen) + "\n"), std::string::npos) << out;
    // In force mode the engine plays neither side and echoes every move.
    EXPECT_NE(out.find("black ( 1): e5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("white ( 2): Nf3\n"), std::string::npos) << out;
    // Halfmove clock 1 because Nf3 is neither a pawn move nor a capture; fullmove 2 because Black
    // has moved once; no en-passant square is written after 1...e5, as none is after 1.e4 in
    // UndoAndRemove.
    EXPECT_NE(out.find("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2\n"),
              std::string::npos)
        << out;
}

TEST(VlekTranscript, ForceModeEchoesEveryMove) {
    VlekRun vlek;
    const std::string out = vlek.run("force\nd4\nd5\nc4\nquit\n");
    // Each echo follows the prompt of the move it answers; the opening's
    // name follows when it changes.
    EXPECT_NE(
        out.find(
            "white ( 1): white ( 1): d4\nECO: A40 Queen's Pawn Game\nblack ( 1): black ( 1): "
            "d5\nECO: D00 Queen's Pawn Game\nwhite ( 2): white ( 2): c4\nECO: D06 Queen's "
            "Gambit\n"),
        std::string::npos)
        << out;
}

TEST(VlekTranscript, UndoAndRemove) {
    VlekRun vlek;
    // Trace: remove takes back Nf3 and e5, leaving the position after 1.e4; the first undo reaches
    // the start position; the second undo finds nothing to take back.
    const std::string out = vlek.run("force\ne4\ne5\nNf3\nremove\nfen\nundo\nfen\nundo\nquit\n");
    EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(std::string(start_fen) + "\n"), std::string::npos);
    // Only the final undo fails, so the message appears exactly once.
    EXPECT_EQ(count_of(out, "cannot undo\n"), 1);
}

TEST(VlekTranscript, SetboardAndRefusedPositions) {
    VlekRun vlek;
    const std::string kiwipete =
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const std::string out =
        vlek.run("setboard " + kiwipete + "\nfen\nperftest 2\n" +
                 "setboard 8/8/8/8/8/8/8/8 w - - 0 1\nfen\n" +
                 "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1\nfen\n");
    // 48 and 2039 are the well-known perft counts of this position at depths 1 and 2.
    EXPECT_NE(out.find(" 1:              48\n 2:            2039\n"), std::string::npos) << out;
    // Three matches come from the three fen commands: both refused setboards leave this position
    // in place.
    EXPECT_EQ(count_of(out, kiwipete + "\n"), 3) << out;
    EXPECT_EQ(count_of(out, "setboard: position refused"), 2) << out;
}

TEST(VlekTranscript, ScriptGivenAsTheArgument) {
    VlekRun vlek;
    vlek.write_file("commands.txt",
                    "rem a comment\nsetboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\r\nfen\necho from "
                    "the script\nperftest 2");
    // The script runs first, so no ini message appears; its commands come before the line typed on
    // stdin.
    const std::string out = vlek.run("echo from stdin\n", "commands.txt");
    EXPECT_EQ(out.find("Playing without ini file"), std::string::npos);
    const size_t script_fen = out.find("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n");
    const size_t script_echo = out.find("from the script\n");
    const size_t last_line =
        out.find(" 1:               6\n 2:              30\n");  // last line has no line end
    const size_t typed = out.find("from stdin\n");
    ASSERT_NE(script_fen, std::string::npos) << out;
    ASSERT_NE(script_echo, std::string::npos);
    ASSERT_NE(last_line, std::string::npos) << out;
    ASSERT_NE(typed, std::string::npos);
    EXPECT_LT(script_fen, script_echo);
    // The script's last line, lacking a line end, must still run before stdin is read.
    EXPECT_LT(last_line, typed);
}

TEST(VlekTranscript, MissingArgumentFallsBackToVlekIni) {
    VlekRun vlek;
    vlek.write_file("vlek.ini", "echo ini file read\n");
    const std::string out = vlek.run("", "no-such-file.ini");
    EXPECT_NE(
        out.find("Failed opening \"no-such-file.ini\" as ini file\nTrying vlek.ini instead\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("ini file read\n"), std::string::npos);
    // Two arguments: both ignored, vlek.ini is used.
    const std::string two = vlek.run("", "a b");
    EXPECT_NE(two.find("ini file read\n"), std::string::npos);
    EXPECT_EQ(two.find("Failed opening"), std::string::npos);
}

TEST(VlekTranscript, InputCommandReadsAScript) {
    VlekRun vlek;
    vlek.write_file("more.txt", "echo nested script\n");
    const std::string out = vlek.run("input more.txt\necho back on stdin\ninput missing.txt\n");
    const size_t nested = out.find("nested script\n");
    ASSERT_NE(nested, std::string::npos) << out;
    EXPECT_LT(nested, out.find("back on stdin\n"));
    EXPECT_NE(out.find("Could not open \"missing.txt\""), std::string::npos);
    const std::string long_name(300, 'x');
    // A 300-character name is over the 255 limit and is refused before any file is opened.
    const std::string refused = vlek.run("input " + long_name + "\n");
    EXPECT_NE(refused.find("input: file name longer than 255 characters refused"),
              std::string::npos);
}

TEST(VlekTranscript, IllegalLinesQuitAndLaterCommands) {
    VlekRun vlek;
    // Unknown words are taken as moves and refused as illegal; q ends the program, so the later
    // echo never runs.
    const std::string out = vlek.run("hashx 64M\nxyz\nsd 5\nq\necho after quit\n");
    EXPECT_NE(out.find("Illegal move ("), std::string::npos) << out;
    EXPECT_NE(out.find("): hashx 64M\n"), std::string::npos);
    EXPECT_NE(out.find("): xyz\n"), std::string::npos);
    EXPECT_NE(out.find("search depth=5\n"), std::string::npos);
    EXPECT_EQ(out.find("not available yet"), std::string::npos);
    EXPECT_EQ(out.find("after quit"), std::string::npos);
    EXPECT_EQ(vlek.exit_status, 0);
}

TEST(VlekTranscript, SettersEchoAndRangeChecks) {
    VlekRun vlek;
    const std::string out = vlek.run(
        "mn 40\nfen\nmn 0\nmn 601\nhash=2M\nut1 3\nshow_eco 1\nnmoves_inctime 7\n"
        "mintime_factor 0.75\nmin_learn_tc 120\ntu\n");
    EXPECT_NE(out.find("move_number = 40\n"), std::string::npos) << out;
    // The fen after mn 40 carries 40 as its fullmove number.
    EXPECT_NE(out.find(" w KQkq - 0 40\n"), std::string::npos);
    EXPECT_EQ(count_of(out, "Value between 1 and 600 required\n"), 2);
    EXPECT_NE(out.find("hash size wanted 2000000\n"), std::string::npos);
    EXPECT_NE(out.find("ut1 = 3\n"), std::string::npos);
    EXPECT_NE(out.find("show_eco = 1\n"), std::string::npos);
    EXPECT_NE(out.find("nmoves_inctime = 7\n"), std::string::npos);
    EXPECT_NE(out.find("mintime_factor = 0.75\n"), std::string::npos);
    EXPECT_NE(out.find("min_learn_tc = 120\n"), std::string::npos);
    EXPECT_NE(out.find("tu="), std::string::npos);
}

TEST(VlekTranscript, ClockCommands) {
    VlekRun vlek;
    const std::string out = vlek.run(
        "level 40 5 0\ntime 40/7200 20/3600 0\nbclock\ntime 0/5\nlevel 40 0 0\n"
        "at 3:30\nclocks\n");
    EXPECT_NE(out.find("white: pt 300.00 pm 40 st 0.00 sm 0 inc 0.00\n"), std::string::npos) << out;
    EXPECT_NE(out.find("black: pt 7200.00 pm 40 st 3600.00 sm 20 inc 0.00\n"), std::string::npos);
    EXPECT_NE(out.find("number of moves left 40, time_used 0.00, is_on_sec 0 run 0\n"),
              std::string::npos);
    // The two malformed commands each produce their own error line.
    EXPECT_NE(out.find("Error parsing time\n"), std::string::npos);
    EXPECT_NE(out.find("Error parsing level\n"), std::string::npos);
    // at sets the engine's (Black's) clock: 7200 - 210 s used.
    EXPECT_NE(out.find("time_used 6990.00"), std::string::npos);
}

TEST(VlekTranscript, LogFileGetsInputEchoesThatAreNotShown) {
    VlekRun vlek;
    // While logging, each command line is copied to the log as an "input:" line that never reaches
    // standard output; log with no name stops logging, so the second fen's output is not in the
    // file.
    const std::string out = vlek.run("log game.log\nfen\nlog\nfen\n");
    EXPECT_EQ(out.find("input: fen"), std::string::npos);
    std::ifstream in(vlek.dir() / "game.log");
    std::string logged;
    // getline drops line ends and the loop adds one back to each line, so the compare expects
    // every line, the last one included, to end with one.
    for (std::string line; std::getline(in, line);) logged += line + "\n";
    EXPECT_EQ(logged,
              std::string("white ( 1): input: fen\n") + start_fen + "\nwhite ( 1): input: log\n");
}

TEST(VlekTranscript, HelpListsEveryCommandInTableOrder) {
    VlekRun vlek;
    const std::string out = vlek.run("help\n");
    // The help list must begin with these commands in this order; score and variant are then
    // looked for only after that point.
    const size_t first = out.find("rem\nst\ndisplay\nbd\nboard\nsd\ndepth\ntime\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("\nscore\nvariant\n", first), std::string::npos);
}

TEST(VlekTranscript, ShellEscapeOnlyFromTheConsole) {
    VlekRun vlek;
    // The shell expands $((6*7)) to 42, which shows the line went through a shell and was not
    // merely echoed.
    const std::string out = vlek.run("!echo shell says $((6*7))\n");
    EXPECT_NE(out.find("shell says 42\n"), std::string::npos) << out;
    vlek.write_file("script.txt", "!echo from script\n");
    // The same escape read from a script file must not run.
    const std::string refused = vlek.run("", "script.txt");
    EXPECT_EQ(refused.find("from script\n"), std::string::npos) << refused;
    EXPECT_NE(refused.find("Shell command refused"), std::string::npos);
}

TEST(VlekTranscript, CarriageReturnsAreIgnored) {
    VlekRun vlek;
    // Each line ends in a carriage return; the move and commands still work, and perftest 1 counts
    // Black's 20 replies to 1.e4.
    const std::string out = vlek.run("force\r\ne4\r\nfen\r\nperftest 1\r\n");
    EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" 1:              20\n"), std::string::npos);
}

TEST(VlekTranscript, GameRecordRestartsPastItsLength) {
    VlekRun vlek;
    std::string input = "force\n";
    // Each group of four half-moves brings both knights home, so 240 groups fill the record's 960
    // half-moves while the board returns to the start position.
    for (int i = 0; i < 240; ++i) input += "Nf3\nNf6\nNg1\nNg8\n";
    input += "fen\nNf3\nfen\nundo\nundo\nfen\n";
    const std::string out = vlek.run(input);
    EXPECT_EQ(count_of(out, "The game record is full (960 half-moves)"), 1)
        << out.substr(out.size() - 2000);
    // Halfmove clock 960 and fullmove 481 (960 / 2 + 1) when the record is full.
    EXPECT_NE(
        out.find(std::string("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 960 481\n")),
        std::string::npos);
    // The Nf3 played after the full record starts a new record; its halfmove clock restarts from
    // 0, so it reads 1, not 961.
    EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 481\n"),
              std::string::npos);
    EXPECT_NE(out.find("white (481): Nf3\n"), std::string::npos);
    // The restarted record begins at the position before Nf3: one move can be taken back, not two.
    EXPECT_EQ(count_of(out, "cannot undo\n"), 1);
    // Taking Nf3 back shows the restarted record's first position, whose halfmove clock is 0
    // rather than 960.
    EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 481\n"),
              std::string::npos);
}

}  // namespace
}  // namespace vlek_test
