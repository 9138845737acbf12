/*
 * Builds the "Find doubles" dialog around a caller-owned DoublesFields. The first frame holds the
 * start game, the window and two checkboxes; the second holds seven checkboxes for special games.
 * The constructor loads every control from the fields, and cmdOK_Click writes them back, so the
 * caller's struct changes only on OK. showDoubles shows one frame, refits and centres the form,
 * and returns dialog_cancelled. Only cmdCancel_Click sets that flag; closing the window leaves it
 * false, the same result as OK.
 */
#include "frm_doubles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "database/doubles.h"
#include "help_window.h"

namespace korvane::mainwindow {

namespace {

// The help topic number that the Help button hands to platform::show_help_topic.
constexpr int kHelpTopic = 710;

// The boxes of the second frame from top to bottom, by their index.
constexpr std::array<int, 7> kSpecialScreenOrder = {0, 1, 2, 4, 3, 5, 6};
constexpr std::array<const char*, 7> kSpecialCaptions = {
    "Mark blitz games",  "Mark rapid games", "Mark blindfold games", "Mark simul games",
    "Mark random games", "Mark odds games",  "Mark empty games"};

DoublesPresenter& presenter() {
    static DoublesPresenter installed;
    return installed;
}

}  // namespace

frmDoubles::frmDoubles(DoublesFields& fields, std::int64_t game_count, QWidget* parent)
    : QDialog(parent), fields_(fields), game_count_(game_count) {
    setObjectName(QStringLiteral("frmDoubles"));
    setWindowTitle(QStringLiteral("Find doubles"));
    setModal(true);

    Frame1 = new QGroupBox(this);
    auto* grid = new QGridLayout(Frame1);
    Label1 = new QLabel(QStringLiteral("Start from game"), Frame1);
    Text1 = new QLineEdit(Frame1);
    Label2 = new QLabel(QStringLiteral("Search within N games before and after"), Frame1);
    Text2 = new QLineEdit(Frame1);
    Label3 = new QLabel(QStringLiteral(" (ignore if =0; useful if games are sorted)"), Frame1);
    Check1 = new QCheckBox(QStringLiteral("Do not consider year"), Frame1);
    Check3 = new QCheckBox(QStringLiteral("Mark both the double and the original"), Frame1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Text2, 1, 1);
    grid->addWidget(Label3, 2, 0, 1, 2);
    grid->addWidget(Check1, 3, 0, 1, 2);
    grid->addWidget(Check3, 4, 0, 1, 2);

    Frame2 = new QGroupBox(this);
    auto* column = new QVBoxLayout(Frame2);
    for (std::size_t k = 0; k < Check2.size(); ++k) {
        Check2[k] = new QCheckBox(QString::fromLatin1(kSpecialCaptions[k]), Frame2);
    }
    // Boxes are added in kSpecialScreenOrder, not index order, so the fourth box down is
    // Check2[4], "Mark random games". It still loads from and stores into mark_special[4]; only
    // its place on screen moves.
    for (const int k : kSpecialScreenOrder) column->addWidget(Check2[static_cast<std::size_t>(k)]);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, [this]() { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this]() { cmdCancel_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this]() { cmdHelp_Click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);

    // The two frames take the same place, one shown at a time.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addLayout(buttons);

    // Form_Load: the stored criteria, the form centred on the screen.
    Text1->setText(QString::number(fields_.start_game));
    Text2->setText(QString::number(fields_.window));
    Check1->setChecked(fields_.ignore_year);
    Check3->setChecked(fields_.mark_both);
    for (std::size_t k = 0; k < Check2.size(); ++k) Check2[k]->setChecked(fields_.mark_special[k]);
    // Centres here while both frames are visible; showDoubles hides one frame and calls centre
    // again, so the size then fits the frame actually shown.
    centre();
}

void frmDoubles::centre() {
    adjustSize();
    if (const QScreen* shown_on = screen()) {
        // Moves the form's centre onto the centre of its screen's available area, which leaves out
        // taskbars.
        move(shown_on->availableGeometry().center() - rect().center());
    }
}

void frmDoubles::cmdOK_Click() {
    // The two text boxes are turned into numbers by the database's doubles_*_from_text functions,
    // each given game_count. The checkboxes are copied as they stand.
    fields_.start_game =
        database::doubles_start_from_text(Text1->text().toStdString(), game_count_);
    fields_.window = database::doubles_window_from_text(Text2->text().toStdString(), game_count_);
    fields_.ignore_year = Check1->isChecked();
    fields_.mark_both = Check3->isChecked();
    for (std::size_t k = 0; k < Check2.size(); ++k) fields_.mark_special[k] = Check2[k]->isChecked();
    // accept ends exec without touching dialog_cancelled, which showDoubles reset to false.
    accept();
}

void frmDoubles::cmdCancel_Click() {
    // Only Cancel sets the flag. The close box goes through the base reject and leaves the flag
    // false.
    dialog_cancelled = true;
    reject();
}

void frmDoubles::cmdHelp_Click() {
    platform::show_help_topic(kHelpTopic);
}

DoublesPresenter setDoublesPresenter(DoublesPresenter replacement) {
    DoublesPresenter previous = std::move(presenter());
    presenter() = std::move(replacement);
    return previous;
}

bool showDoubles(QWidget* parent, DoublesFields& fields, std::int64_t game_count,
                 bool special_frame) {
    frmDoubles dialog(fields, game_count, parent);
    dialog.Frame1->setVisible(!special_frame);
    dialog.Frame2->setVisible(special_frame);
    dialog.centre();
    // Reset before the dialog runs, so the return value reflects only this showing.
    dialog.dialog_cancelled = false;
    // A test presenter gets the dialog with the chosen frame already set. It may press buttons
    // directly instead of running exec.
    if (presenter()) {
        presenter()(dialog);
    } else {
        dialog.exec();
    }
    return dialog.dialog_cancelled;
}

}  // namespace korvane::mainwindow
