// The services of the main window that the chess core and the game model
// use: status-bar panels, the move-text view, board drawing, message boxes,
// the evaluation chart and "let pending events run". The main window
// implements the interface; tests and tools use HeadlessWindow, which keeps
// the move text as a text model and records everything else that would be
// shown. Every service has a default that shows nothing, so a window
// implements only what it has.
#pragma once

#include "chess/game_options.h"
#include "chess/rich_text_model.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::chess {

struct GameState;
struct GameHeader;

// Status-bar panels that the game model writes (1-based panel numbers).
inline constexpr int move_panel = 2;
inline constexpr int message_panel = 10;

// Toolbar button of the analysis panel and its images.
inline constexpr int analysis_button = 15;
inline constexpr int show_analysis_image = 12;

// The series of the evaluation chart: rows 1..n of the main line.
struct EvalChart {
    std::vector<double> material;       // column 1, one value per main-line move
    std::vector<double> white_control;  // column 2, each value written twice
    std::vector<double> black_control;  // column 3, each value written twice
    std::vector<double> evaluation;     // column 4
    int rows = 0;
};

// The Elo curve that "Player statistics" draws into the evaluation chart in
// place of a game's series: one row per found game, the player's Elo or
// nothing (an empty data point), on a value axis from minimum to maximum.
// The chart keeps it until the next game's chart is drawn.
struct EloCurve {
    std::vector<std::optional<double>> elo;
    double minimum = 0;
    double maximum = 3000;
};

// The icon of a message box: none, the critical stop, the exclamation mark
// or the information sign.
enum class MessageIcon { none, critical, exclamation, information };

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Shows text unchanged in status-bar panel 1..n.
    virtual void set_status_panel(int /*panel*/, std::string_view /*text*/) {}

    // --- move-text view (Text1); positions are 0-based characters -------------
    // Appends text at the end in the given weight and colour.
    virtual void rtf_append(std::string_view /*text*/, bool /*bold*/, Colour /*colour*/) {}
    // Inserts text at position and leaves it selected.
    virtual void rtf_insert(std::string_view /*text*/, int /*position*/, bool /*bold*/, Colour /*colour*/) {}
    // Deletes length characters from position.
    virtual void rtf_delete(int /*position*/, int /*length*/) {}
    // Empties the move text.
    virtual void clear_move_text() {}
    // The whole move text and its length.
    virtual std::string move_text_plain() const { return {}; }
    virtual int move_text_length() const { return 0; }
    virtual void set_move_text_visible(bool /*visible*/) {}
    virtual void set_move_text_height(int /*twips*/) {}
    virtual void select_move_text(int /*start*/, int /*length*/) {}
    virtual void focus_move_text() {}
    // The key stroke Ctrl+End in the move text.
    virtual void scroll_move_text_to_end() {}

    // --- board ----------------------------------------------------------------
    // Redraws the board of g's current level and shows its FEN (make_fen).
    virtual void draw_board(GameState& /*g*/) {}
    // Slides a piece from (fr, ff) to (tr, tf); a non-zero (cr, cf) removes a
    // pawn taken en passant; letter is the piece shown at the end.
    virtual void animate_move(int /*fr*/, int /*ff*/, int /*tr*/, int /*tf*/, int /*cr*/, int /*cf*/,
                              std::string_view /*letter*/)
    {
    }
    // Writes the move in hand (g.pending_move) with its number and the material into the move panel.
    virtual void show_move_status(const GameState& /*g*/, bool /*white*/) {}
    // Shows the players' names and ratings beside the board.
    virtual void show_player_labels(const GameHeader& /*header*/) {}

    // --- messages and events --------------------------------------------------
    // A message box with an OK button and an icon, titled with the program's title.
    virtual void message_box(std::string_view /*text*/, MessageIcon /*icon*/ = MessageIcon::none) {}
    // A question with Yes and No buttons, No the default, titled with the
    // program's title; returns true for Yes. A window that cannot ask answers No.
    virtual bool ask_yes_no(std::string_view /*text*/) { return false; }
    // Lets pending window events run once.
    virtual void process_events() {}
    virtual void set_busy_pointer(bool /*busy*/) {}

    // --- analysis panel, chart and lists --------------------------------------
    // txtOutput and Label6..Label11.
    virtual void set_analysis_panel_visible(bool /*visible*/) {}
    // Image, tooltip and menu check of the analysis toolbar button.
    virtual void set_analysis_button(int /*image*/, std::string_view /*tooltip*/, bool /*checked*/) {}
    virtual void set_chart_visible(bool /*visible*/) {}
    virtual void set_eval_chart(const EvalChart& /*chart*/) {}
    virtual void set_elo_curve(const EloCurve& /*curve*/) {}
    virtual void focus_game_list() {}
    // Stops both engines (the stop command of engine play).
    virtual void stop_engines() {}
};

// A window that shows nothing: the default of game states that replay games off screen.
class NullWindow final : public WindowServices {};

// Shared NullWindow instance.
WindowServices& null_window();

// A window without a screen: it keeps the move text as a text model with
// colour and bold runs and records what else would be shown.
class HeadlessWindow : public WindowServices {
public:
    void set_status_panel(int panel, std::string_view text) override;
    // Text last written to a panel ("" when never written), and the number of writes.
    std::string status_panel(int panel) const;
    int status_writes(int panel) const;

    void rtf_append(std::string_view text, bool bold, Colour colour) override;
    void rtf_insert(std::string_view text, int position, bool bold, Colour colour) override;
    void rtf_delete(int position, int length) override;
    void clear_move_text() override;
    std::string move_text_plain() const override { return text_.plain(); }
    int move_text_length() const override { return text_.length(); }
    void set_move_text_visible(bool visible) override { move_text_visible = visible; }
    void set_move_text_height(int twips) override { move_text_height = twips; }
    void select_move_text(int start, int length) override;
    void focus_move_text() override { focus = "move text"; }
    void scroll_move_text_to_end() override { ++ctrl_end_count; }
    const RichTextModel& move_text() const { return text_; }

    void draw_board(GameState& g) override;
    void animate_move(int fr, int ff, int tr, int tf, int cr, int cf, std::string_view letter) override;
    void show_move_status(const GameState& g, bool white) override;
    void show_player_labels(const GameHeader& header) override;

    void message_box(std::string_view text, MessageIcon icon = MessageIcon::none) override {
        messages.emplace_back(text);
        message_icons.push_back(icon);
    }
    // Records the question and gives the next scripted answer (No once the script is used up).
    bool ask_yes_no(std::string_view text) override;
    void process_events() override { ++events_processed; }
    void set_busy_pointer(bool busy) override { busy_pointer = busy; }

    void set_analysis_panel_visible(bool visible) override { analysis_panel_visible = visible; }
    void set_analysis_button(int image, std::string_view tooltip, bool checked) override;
    void set_chart_visible(bool visible) override { chart_visible = visible; }
    void set_eval_chart(const EvalChart& chart) override {
        eval_chart = chart;
        elo_curve_shown = false;
    }
    void set_elo_curve(const EloCurve& curve) override {
        elo_curve = curve;
        elo_curve_shown = true;
    }
    void focus_game_list() override { focus = "game list"; }
    void stop_engines() override { ++stop_engine_calls; }

    // What was shown, for tests.
    struct Animation {
        int fr, ff, tr, tf, cr, cf;
        std::string letter;
    };
    bool move_text_visible = true;
    int move_text_height = 0;
    int selection_start = 0;
    int selection_length = 0;
    std::string focus;
    int ctrl_end_count = 0;
    int boards_drawn = 0;
    std::string drawn_fen;                 // FEN of the board last drawn
    std::vector<Animation> animations;
    std::vector<std::string> move_statuses;  // pending_move of each show_move_status call
    std::string white_label;
    std::string black_label;
    std::vector<std::string> messages;
    std::vector<MessageIcon> message_icons;  // the icon of each message
    std::vector<std::string> questions;      // texts of the Yes/No questions asked
    std::vector<bool> yes_no_answers;        // answers to give in turn (true = Yes)
    std::size_t yes_no_used = 0;             // answers given so far
    int events_processed = 0;
    bool busy_pointer = false;
    bool analysis_panel_visible = true;
    int analysis_image = 0;
    std::string analysis_tooltip;
    bool analysis_checked = true;
    bool chart_visible = true;
    EvalChart eval_chart;
    EloCurve elo_curve;            // the curve last drawn
    bool elo_curve_shown = false;  // the chart shows it (until the next set_eval_chart)
    int stop_engine_calls = 0;

private:
    RichTextModel text_;
    std::map<int, std::string> panels_;
    std::map<int, int> writes_;
};

// Shows the busy pointer for as long as it lives.
struct BusyPointer {
    explicit BusyPointer(WindowServices& w) : window(w) { window.set_busy_pointer(true); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    ~BusyPointer() { window.set_busy_pointer(false); }
    WindowServices& window;
};

}  // namespace korvane::chess
