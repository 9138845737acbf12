/*
 * Builds the three-tab "Time control" dialog (blitz, long game, time per move), pairing each
 * field's line edit with a vertical scroll bar. The bar is inverted: its value is its maximum
 * minus the field, so the top of the bar is the largest number. barChanged, Text_Change, the
 * quick-set and Defaults buttons keep box and bar in step, and QSignalBlocker stops a bar changed
 * from code from writing back into its box. While a tab's "Same time" box is ticked, each field
 * with a twin copies its value to that twin. Field strings come from engineplay::load_fields and
 * go to engineplay::apply_time_control on OK, which writes tc_ and engine_, both held by
 * reference.
 */
#include "frm_time_control.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValidator>

#include "help_window.h"

namespace korvane::mainwindow {

namespace {

// Help topic number passed to the help window by cmdHelp_Click.
constexpr int kHelpTopic = 600;

// What a field's box takes from the keyboard: a whole number from 0 to the
// field's maximum (the top of its bar), or nothing, which OK reads as 0.
class FieldValidator final : public QValidator {
  public:
    // maximum is the bar's maximum, so the box can never take a number the bar cannot show.
    FieldValidator(int maximum, QObject* parent) : QValidator(parent), maximum_(maximum) {}

    State validate(QString& input, int& /*position*/) const override {
        // Intermediate lets the box be emptied while editing; an empty box reads as 0 through
        // toInt and goes to engineplay as an empty string.
        if (input.isEmpty()) return Intermediate;
        // Four digits are more than any maximum and keep the number small.
        if (input.size() > 4) return Invalid;
        for (const QChar c : input) {
            // Signs, spaces and separators are refused, so toInt only ever sees plain digits.
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
        }
        // At most four digits, so toInt cannot overflow. Example with a maximum of 59: after "6",
        // typing "0" makes "60", which is Invalid, so that key is refused.
        return input.toInt() <= maximum_ ? Acceptable : Invalid;
    }

  private:
    int maximum_;
};

// The White and Black field indices of each row of a tab, with the row's caption.
struct Row {
    const char* caption;
    int white;
    int black;
};

}  // namespace

frmTimeControl::frmTimeControl(engineplay::TimeControl& tc, chess::EngineGameState& engine,
                               QWidget* parent)
    : QDialog(parent), tc_(tc), engine_(engine) {
    setObjectName(QStringLiteral("frmTimeControl"));
    setWindowTitle(QStringLiteral("Time control"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    TabStrip1 = new QTabWidget(this);
    layout->addWidget(TabStrip1);
    // The string for every field of all three tabs, read from tc before any widget exists.
    const engineplay::TimeControlFields loaded = engineplay::load_fields(tc);
    const std::vector<Row> rows[3] = {
        {{"Minutes", 0, 1}, {"Seconds", 2, 3}, {"Increment per move (Fisher clock)", 4, 5}},
        {{"First time increment: Hours", 0, 3},
         {"Minutes", 1, 4},
         {"Moves", 2, 5},
         {"Second time increment: Hours", 6, 9},
         {"Minutes", 7, 10},
         {"Moves", 8, 11},
         {"Third time increment: Hours", 12, 14},
         {"Minutes", 13, 15}},
        {{"Hours", 0, 3}, {"Minutes", 1, 4}, {"Seconds", 2, 5}}};
    const char* tab_names[] = {"Blitz game", "Long game", "Time per move"};
    // t is 1-based because engineplay's field functions take it that way; ti is the 0-based index
    // into the member arrays.
    for (int t = 1; t <= 3; ++t) {
        const auto ti = static_cast<std::size_t>(t - 1);
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->addWidget(new QLabel(QStringLiteral("White")), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Black")), 0, 3);
        // field_count sizes each tab's vectors, and text(), bar() and fields() index into them.
        const int n = engineplay::field_count(t);
        texts_[ti].resize(static_cast<std::size_t>(n));
        bars_[ti].resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            auto* edit = new QLineEdit(page);
            edit->setObjectName(QStringLiteral("Text%1_%2").arg(t).arg(i));
            auto* scroll = new QScrollBar(Qt::Vertical, page);
            scroll->setObjectName(QStringLiteral("VScroll%1_%2").arg(t).arg(i));
            scroll->setRange(0, engineplay::field_maximum(t, i));
            // Beside a one-line box the bar would have no room for its
            // slider between its arrows: it is as long as its arrows and the
            // slider, with a third of the slider's length again for the
            // slider to move in (the long-game tab's eight rows still fit
            // a screen 768 pixels high).
            scroll->setMinimumHeight(
                scroll->sizeHint().height() +
                scroll->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, scroll) / 3);
            edit->setValidator(new FieldValidator(scroll->maximum(), edit));
            edit->installEventFilter(this);
            // textEdited fires only on typing, not on setText, so the setText calls made from code
            // never re-enter Text_Change.
            connect(edit, &QLineEdit::textEdited, this, [this, t, i]() { Text_Change(t, i); });
            const std::string& value = t == 1   ? loaded.blitz[static_cast<std::size_t>(i)]
                                       : t == 2 ? loaded.long_game[static_cast<std::size_t>(i)]
                                                : loaded.move_time[static_cast<std::size_t>(i)];
            edit->setText(QString::fromStdString(value));
            texts_[ti][static_cast<std::size_t>(i)] = edit;
            bars_[ti][static_cast<std::size_t>(i)] = scroll;
        }
        int r = 1;
        for (const Row& row : rows[ti]) {
            grid->addWidget(new QLabel(QString::fromLatin1(row.caption)), r, 0);
            for (int c = 0; c < 2; ++c) {
                const int index = c == 0 ? row.white : row.black;
                grid->addWidget(texts_[ti][static_cast<std::size_t>(index)], r, 1 + 2 * c);
                grid->addWidget(bars_[ti][static_cast<std::size_t>(index)], r, 2 + 2 * c);
            }
            ++r;
        }
        chkSame[ti] = new QCheckBox(QStringLiteral("Same time for both colors"), page);
        // All three tabs start from the same tc.same_time_both.
        chkSame[ti]->setChecked(tc.same_time_both);
        grid->addWidget(chkSame[ti], r++, 0, 1, 5);
        connect(chkSame[ti], &QCheckBox::clicked, this, [this, t]() { chkSame_Click(t - 1); });
        if (t == 1) {
            chkReset = new QCheckBox(QStringLiteral("Reset game time"), page);
            grid->addWidget(chkReset, r++, 0, 1, 5);
            grid->addWidget(new QLabel(QStringLiteral("Quick set")), r++, 0);
            const char* sets[] = {"3 minutes", "5 minutes", "3 minutes + 2 seconds"};
            for (int k = 0; k < 3; ++k) {
                // Buttons "1" to "3" pass the 0-based index k to engineplay::quick_set.
                auto* button = new QPushButton(QString::number(k + 1), page);
                button->setObjectName(QStringLiteral("cmd1_%1").arg(k));
                connect(button, &QPushButton::clicked, this, [this, k]() { cmd1_Click(k); });
                grid->addWidget(button, r, 0);
                grid->addWidget(new QLabel(QString::fromLatin1(sets[k])), r++, 1, 1, 4);
            }
        }
        if (t == 2) {
            auto* defaults = new QPushButton(QStringLiteral("Defaults"), page);
            defaults->setObjectName(QStringLiteral("cmdDefaults"));
            connect(defaults, &QPushButton::clicked, this, [this]() { cmdDefaults_Click(); });
            grid->addWidget(defaults, r++, 0);
        }
        TabStrip1->addTab(page, QString::fromLatin1(tab_names[ti]));
        // The bars take the values of their boxes; from now on a bar's
        // change writes its box (and the Black twin while the box is ticked).
        for (int i = 0; i < n; ++i) {
            QScrollBar* scroll = bars_[ti][static_cast<std::size_t>(i)];
            const int value = texts_[ti][static_cast<std::size_t>(i)]->text().toInt();
            // A value above the bar's maximum leaves the bar at 0, that is at the field's maximum,
            // while the box keeps the larger number.
            if (value >= 0 && value <= scroll->maximum()) setBarField(t, i, value);
            connect(scroll, &QScrollBar::valueChanged, this,
                    [this, t, i](int v) { barChanged(t, i, v); });
        }
    }
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("cmdHelp"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this]() { cmdOK_Click(); });
    connect(cancel, &QPushButton::clicked, this, [this]() { cmdCancel_Click(); });
    connect(help, &QPushButton::clicked, this, [this]() { cmdHelp_Click(); });
}

// tab is 1-based (1 blitz, 2 long game, 3 time per move); index is not range-checked.
QLineEdit* frmTimeControl::text(int tab, int index) const {
    return texts_[static_cast<std::size_t>(tab - 1)][static_cast<std::size_t>(index)];
}

QScrollBar* frmTimeControl::bar(int tab, int index) const {
    return bars_[static_cast<std::size_t>(tab - 1)][static_cast<std::size_t>(index)];
}

// Example with maximum 59 and bar value 9: the field is 50.
int frmTimeControl::barField(int tab, int index) const {
    const QScrollBar* b = bar(tab, index);
    return b->maximum() - b->value();
}

void frmTimeControl::setBarField(int tab, int index, int value) {
    QScrollBar* b = bar(tab, index);
    b->setValue(b->maximum() - value);
}

// Called only when the bar moves, either by the user or by setBarField without a blocker. setText
// does not emit textEdited, so this does not loop back into Text_Change.
void frmTimeControl::barChanged(int tab, int index, int bar_value) {
    const int value = bar(tab, index)->maximum() - bar_value;
    text(tab, index)->setText(QString::number(value));
    copyToTwin(tab, index, value);
}

// The twin's bar is blocked so that its valueChanged does not run barChanged for the twin and copy
// the value back. A field with no twin (field_twin < 0) is left alone.
void frmTimeControl::copyToTwin(int tab, int index, int value) {
    const int twin = engineplay::field_twin(tab, index);
    if (twin >= 0 && chkSame[static_cast<std::size_t>(tab - 1)]->isChecked()) {
        text(tab, twin)->setText(QString::number(value));
        const QSignalBlocker block(bar(tab, twin));
        setBarField(tab, twin, value);
    }
}

// Without the blocker, barChanged would rewrite the box from the bar, turning an emptied box into
// "0" while the user is typing.
void frmTimeControl::Text_Change(int tab, int index) {
    // The box holds what its validator lets through: nothing or a number
    // the bar can show. The box keeps the text as typed.
    const int value = text(tab, index)->text().toInt();
    {
        const QSignalBlocker block(bar(tab, index));
        setBarField(tab, index, value);
    }
    copyToTwin(tab, index, value);
}

// The bar is not blocked here, so if it moves, barChanged also copies the 0 to the twin. If the
// field was already 0 the bar does not move and no copy happens.
void frmTimeControl::Text_DblClick(int tab, int index) {
    text(tab, index)->setText(QStringLiteral("0"));
    setBarField(tab, index, 0);
}

// Scans every box of all three tabs to find which one was double-clicked. Returning true swallows
// the event, so the line edit does not also select a word.
bool frmTimeControl::eventFilter(QObject* watched, QEvent* event) {
    // A click places the cursor in the box as in any text box; a double
    // click clears the field.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int t = 1; t <= 3; ++t) {
            const auto& boxes = texts_[static_cast<std::size_t>(t - 1)];
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i] != watched) continue;
                Text_DblClick(t, static_cast<int>(i));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the box texts rather than the bars, so each value goes out exactly as typed, including an
// empty box.
engineplay::TimeControlFields frmTimeControl::fields() const {
    engineplay::TimeControlFields f;
    for (int i = 0; i < 6; ++i) f.blitz[static_cast<std::size_t>(i)] = text(1, i)->text().toStdString();
    for (int i = 0; i < 16; ++i)
        f.long_game[static_cast<std::size_t>(i)] = text(2, i)->text().toStdString();
    for (int i = 0; i < 6; ++i)
        f.move_time[static_cast<std::size_t>(i)] = text(3, i)->text().toStdString();
    return f;
}

// Starts from all current fields so that quick_set sees the whole set. Only the blitz boxes are
// rewritten, and with the bars blocked no twin copy happens, so Black takes whatever quick_set
// gives it.
void frmTimeControl::cmd1_Click(int index) {
    engineplay::TimeControlFields f = fields();
    engineplay::quick_set(f, index);
    for (int i = 0; i < 6; ++i) {
        text(1, i)->setText(QString::fromStdString(f.blitz[static_cast<std::size_t>(i)]));
        const QSignalBlocker block(bar(1, i));
        setBarField(1, i, text(1, i)->text().toInt());
    }
}

// Same pattern as cmd1_Click, for the long-game tab's 16 fields.
void frmTimeControl::cmdDefaults_Click() {
    engineplay::TimeControlFields f = fields();
    engineplay::long_game_defaults(f);
    for (int i = 0; i < 16; ++i) {
        text(2, i)->setText(QString::fromStdString(f.long_game[static_cast<std::size_t>(i)]));
        const QSignalBlocker block(bar(2, i));
        setBarField(2, i, text(2, i)->text().toInt());
    }
}

void frmTimeControl::chkSame_Click(int index) {
    // The flag in tc_ changes at once, before OK, and stays changed if the dialog is then
    // cancelled.
    tc_.same_time_both = chkSame[static_cast<std::size_t>(index)]->isChecked();
    if (!tc_.same_time_both) return;
    // Ticked, the box makes Black's time that of White at once: each White
    // field of the tab gives its value to its Black twin.
    const int tab = index + 1;
    for (int i = 0; i < engineplay::field_count(tab); ++i) {
        // Each copy sets the twin's box and its blocked bar, so no barChanged runs for the twin.
        if (engineplay::field_twin(tab, i) >= 0) copyToTwin(tab, i, text(tab, i)->text().toInt());
    }
}

void frmTimeControl::cmdOK_Click() {
    // The tab on show when OK is pressed (1-based) decides which tab's fields apply; chkReset is
    // read whichever tab that is.
    engineplay::apply_time_control(fields(), TabStrip1->currentIndex() + 1, chkReset->isChecked(),
                                   tc_, engine_);
    accept();
}

// Leaves tc_ and engine_ as they were, apart from any same_time_both already set by chkSame_Click.
void frmTimeControl::cmdCancel_Click() {
    reject();
}

void frmTimeControl::cmdHelp_Click() {
    platform::show_help_topic(kHelpTopic);
}

}  // namespace korvane::mainwindow
