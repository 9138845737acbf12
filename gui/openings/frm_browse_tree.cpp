/*
 * Builds the book browser dialog at fixed twip coordinates and runs it as a modal question.
 * showRecord fills the label and the eight move buttons from a BrowseView, runs exec and returns
 * browse_result. Each button handler sets browse_result before accepting, and Escape or the close
 * box go through reject and count as Exit. Form_Unload saves the window's position in static
 * fields, and Form_Load moves the window there, so every instance shares the last position.
 */
#include "openings/frm_browse_tree.h"

#include "chess_text.h"
#include "help_window.h"
#include "twips.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace korvane::openings {

namespace {

// All sizes and places are in twips and are converted by px when applied.
constexpr int client_width = 4470;
constexpr int client_height = 4410;
constexpr int help_topic = 450;
constexpr int button_font_size = 12;

struct Place {
    int left, top, width, height;
};
// Move buttons 0 to 3 fill the left column from top to bottom, and buttons 4 to 7 fill the right
// column.
constexpr std::array<Place, 8> move_places = {{{120, 1920, 2055, 375},
                                                {120, 2280, 2055, 375},
                                                {120, 2640, 2055, 375},
                                                {120, 3000, 2055, 375},
                                                {2280, 1920, 2055, 375},
                                                {2280, 2280, 2055, 375},
                                                {2280, 2640, 2055, 375},
                                                {2280, 3000, 2055, 375}}};

}  // namespace

// -1 means no position has been saved yet. Form_Load then leaves the window where Qt places it.
int frmBrowseTree::browse_form_left = -1;
int frmBrowseTree::browse_form_top = -1;

frmBrowseTree::frmBrowseTree(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBrowseTree"));
    setModal(true);
    const auto place = [this](QWidget* w, const Place& p) {
        w->setGeometry(px(p.left), px(p.top), px(p.width), px(p.height));
    };
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);
    place(Label1, {360, 0, 3735, 1695});
    QFont chess_font = font();
    chess_font.setPointSize(button_font_size);
    for (int i = 0; i < 8; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        b->setFont(chess_font);
        place(b, move_places[static_cast<std::size_t>(i)]);
        // i is captured by value, so each button reports its own index.
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        Command1[static_cast<std::size_t>(i)] = b;
    }
    const auto button = [&](const char* name, const char* caption, const Place& p) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // These buttons are not auto-default, so a focused one does not take the dialog's default
        // action on Enter.
        b->setAutoDefault(false);
        place(b, p);
        return b;
    };
    cmdBack = button("cmdBack", "Back", {120, 3480, 2055, 375});
    cmdBack1 = button("cmdBack1", "Back other", {2280, 3480, 2055, 375});
    cmdLoadGames = button("cmdLoadGames", "Load games", {120, 3960, 1335, 375});
    cmdExit = button("cmdExit", "Exit", {1560, 3960, 1335, 375});
    cmdHelp = button("cmdHelp", "Help", {3000, 3960, 1335, 375});
    connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
    connect(cmdBack1, &QPushButton::clicked, this, [this] { cmdBack1_Click(); });
    connect(cmdLoadGames, &QPushButton::clicked, this, [this] { cmdLoadGames_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    setFixedSize(px(client_width), px(client_height));
    // Runs once here, and again on each showRecord, so a reused dialog also returns to the saved
    // position.
    Form_Load();
}

// Falls back to 96 dots per inch when the logical DPI reads as zero or less.
int frmBrowseTree::px(int twips) const { return platform::twipsToPixels(twips, logicalDpiX() > 0 ? logicalDpiX() : 96); }

void frmBrowseTree::Form_Load()
{
    setWindowTitle(QStringLiteral("Browse book"));
    if (browse_form_left >= 0 && browse_form_top >= 0) move(px(browse_form_left), px(browse_form_top));
}

void frmBrowseTree::Form_Unload()
{
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // Converts pixels back to twips with the same DPI fallback. Integer division truncates the
    // result.
    browse_form_left = x() * platform::kTwipsPerInch / dpi;
    browse_form_top = y() * platform::kTwipsPerInch / dpi;
}

int frmBrowseTree::showRecord(const BrowseView& view)
{
    Label1->setText(platform::windows1252ToQString(view.label));
    for (std::size_t i = 0; i < Command1.size(); ++i) {
        // An empty button text hides the button, so a view with fewer moves shows only those
        // buttons.
        Command1[i]->setText(platform::chessTextToQString(view.buttons[i]));
        Command1[i]->setVisible(!view.buttons[i].empty());
    }
    cmdBack1->setVisible(view.back_other_visible);
    // While the dialog is shown, browse_result holds the record number, which cmdLoadGames_Click
    // passes on.
    browse_result = view.record;
    // Reset for each showing, so an earlier answer does not carry over.
    answered_ = false;
    Form_Load();
    exec();
    // If exec ends without any handler having answered, the result counts as Exit.
    if (!answered_) browse_result = browse_exit;
    return browse_result;
}

void frmBrowseTree::Command1_Click(int index)
{
    // Button index 0 to 7 becomes answer 1 to 8.
    browse_result = index + 1;
    answered_ = true;
    Form_Unload();
    accept();
}

void frmBrowseTree::cmdBack_Click()
{
    browse_result = browse_back;
    answered_ = true;
    Form_Unload();
    accept();
}

void frmBrowseTree::cmdBack1_Click()
{
    browse_result = browse_back_other;
    answered_ = true;
    Form_Unload();
    accept();
}

void frmBrowseTree::cmdExit_Click()
{
    browse_result = browse_exit;
    answered_ = true;
    Form_Unload();
    accept();
}

// Help leaves the dialog open and browse_result unchanged.
void frmBrowseTree::cmdHelp_Click() { platform::show_help_topic(help_topic); }

void frmBrowseTree::cmdLoadGames_Click()
{
    // The dialog stays open, and browse_result still holds the record number at this point.
    // Nothing happens when no callback is set.
    if (load_games) load_games(browse_result);
}

void frmBrowseTree::reject()
{
    // The close box and Escape count as Exit.
    browse_result = browse_exit;
    answered_ = true;
    Form_Unload();
    QDialog::reject();
}

void frmBrowseTree::closeEvent(QCloseEvent* event)
{
    // Also saves the position for closes that reach closeEvent.
    Form_Unload();
    QDialog::closeEvent(event);
}

}  // namespace korvane::openings
