#include "status_panels.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <functional>

#include "twips.h"

namespace korvane::platform {

namespace {

bool validPanel(int panel) {
    return panel >= 1 && panel <= StatusPanels::kPanelCount;
}

// What a label takes besides its text: its frame and the label's own
// indent (half an "x" on each side of a framed label).
int textChrome(const QLabel& label) {
    const int indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    return 2 * label.frameWidth() + 2 * label.margin() + indent;
}

// Room for text inside a label width pixels wide.
int textRoom(const QLabel& label, int width) {
    return width - textChrome(label);
}

constexpr QChar kEllipsis(u'\u2026');

// The width path needs with its file name (the part after the last "/")
// whole: all of it, or the name after an ellipsis, whichever is less.
int pathNeed(const QString& path, const QFontMetrics& metrics) {
    const int whole = metrics.horizontalAdvance(path);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return whole;
    return std::min(whole, metrics.horizontalAdvance(kEllipsis + path.mid(slash)));
}

// path as it fits into room pixels: whole when it fits, else the folder
// shortened in its middle and the file name whole; a file name that does
// not fit even alone loses its middle (its start and its extension stay).
QString fittedPath(const QString& path, const QFontMetrics& metrics, int room) {
    if (metrics.horizontalAdvance(path) <= room) return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return metrics.elidedText(path, Qt::ElideMiddle, room);
    const QString name = path.mid(slash);
    if (metrics.horizontalAdvance(kEllipsis + name) > room)
        return metrics.elidedText(name, Qt::ElideMiddle, room);
    const QString folder = metrics.elidedText(path.left(slash), Qt::ElideMiddle,
                                              room - metrics.horizontalAdvance(name));
    return (folder.isEmpty() ? QString(kEllipsis) : folder) + name;
}

// text as it fits into room pixels: whole when it fits, else as many of its
// first words as fit with an ellipsis after them (a word is never cut, but
// a first word that does not fit alone loses its end).
QString fittedWords(const QString& text, const QFontMetrics& metrics, int room) {
    if (metrics.horizontalAdvance(text) <= room) return text;
    for (qsizetype blank = text.lastIndexOf(QLatin1Char(' ')); blank > 0;
         blank = text.lastIndexOf(QLatin1Char(' '), blank - 1)) {
        const QString words = text.left(blank).trimmed();
        if (words.isEmpty()) break;
        if (metrics.horizontalAdvance(words + kEllipsis) <= room) return words + kEllipsis;
    }
    return metrics.elidedText(text, Qt::ElideRight, room);
}

// A panel's label. It asks the bar for a width of its own choosing (the
// path panel: as much as its file name needs) and fits its text again
// whenever the bar gives it another width.
class PanelLabel : public QLabel {
  public:
    using QLabel::QLabel;

    // The width the label asks for; -1 leaves it to the text.
    void setWantedWidth(int width) {
        if (width == wanted_width_) return;
        wanted_width_ = width;
        updateGeometry();
    }
    QSize sizeHint() const override {
        QSize size = QLabel::sizeHint();
        if (wanted_width_ >= 0) size.setWidth(wanted_width_);
        return size;
    }
    std::function<void()> on_width_change;

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (on_width_change && event->oldSize().width() != event->size().width())
            on_width_change();
    }
    void showEvent(QShowEvent* event) override {
        QLabel::showEvent(event);
        if (on_width_change) on_width_change();
    }

  private:
    int wanted_width_ = -1;
};

}  // namespace

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int i = 0; i < kPanelCount; ++i) {
        auto* label = new PanelLabel(this);
        // Panels show file names and game data: never as markup.
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(0);
        if (i + 1 == kPathPanel || i + 1 == kMovePanel || i + 1 == kMessagePanel) {
            const int panel = i + 1;
            label->on_width_change = [this, panel] { showText(panel); };
        }
        labels_[static_cast<std::size_t>(i)] = label;
        // The message panel takes whatever room the others leave.
        addWidget(label, i + 1 == kMessagePanel ? 1 : 0);
    }
    for (int panel = 1; panel < kPanelCount; ++panel) {
        setPanelWidthTwips(panel, kDefaultWidthsTwips[static_cast<std::size_t>(panel - 1)]);
    }
    setPanelWidthTwips(kMessagePanel, kMessagePanelMinimumTwips);
}

QLabel* StatusPanels::panelLabel(int panel) const {
    return validPanel(panel) ? labels_[static_cast<std::size_t>(panel - 1)] : nullptr;
}

void StatusPanels::setPanelText(int panel, const QString& text) {
    if (!validPanel(panel)) return;
    texts_[static_cast<std::size_t>(panel - 1)] = text;
    showText(panel);
}

QString StatusPanels::panelText(int panel) const {
    return validPanel(panel) ? texts_[static_cast<std::size_t>(panel - 1)] : QString();
}

void StatusPanels::showText(int panel) {
    QLabel* label = panelLabel(panel);
    const QString& text = texts_[static_cast<std::size_t>(panel - 1)];
    if (panel == kMessagePanel) {
        // A message wider than the panel loses its middle: what it is about
        // and its end (a count, a file name) stay in view, and the whole
        // message is in the panel's tool tip.
        // (A label not shown yet has no width of its own: it is fitted when shown.)
        const QString shown =
            label->isVisible() ? label->fontMetrics().elidedText(text, Qt::ElideMiddle,
                                                                 textRoom(*label, label->width()))
                               : text;
        label->setText(shown);
        label->setToolTip(shown == text ? QString() : text);
        return;
    }
    if (panel != kPathPanel && panel != kMovePanel) {
        label->setText(text);
        return;
    }
    // The panel is as wide as set, or wider when the file name (the move
    // line) needs it and the bar has the room; the text is fitted to the
    // width it has now.
    auto* path_label = static_cast<PanelLabel*>(label);
    const QFontMetrics metrics = label->fontMetrics();
    const int set_width = twipsToPixels(panelWidthTwips(panel), logicalDpiX());
    const int need = panel == kPathPanel ? pathNeed(text, metrics) : metrics.horizontalAdvance(text);
    const int wanted = std::max(set_width, need + textChrome(*label));
    // (Widths that stay as they are cause no new layout of the bar.)
    if (label->minimumWidth() > wanted) label->setMinimumWidth(set_width);
    label->setMaximumWidth(wanted);
    label->setMinimumWidth(set_width);
    path_label->setWantedWidth(wanted);
    const int width = std::clamp(label->width(), set_width, wanted);
    const int room = textRoom(*label, width);
    const QString shown =
        panel == kPathPanel ? fittedPath(text, metrics, room) : fittedWords(text, metrics, room);
    label->setText(shown);
    // A shortened text can be read whole in the panel's tool tip.
    label->setToolTip(shown == text ? QString() : text);
}

void StatusPanels::setPanelWidthTwips(int panel, int twips) {
    if (!validPanel(panel)) return;
    widths_twips_[static_cast<std::size_t>(panel - 1)] = std::max(twips, 0);
    applyWidth(panel);
}

int StatusPanels::panelWidthTwips(int panel) const {
    return validPanel(panel) ? widths_twips_[static_cast<std::size_t>(panel - 1)] : 0;
}

void StatusPanels::setMessagePanelLeastText(const QString& text) {
    message_least_text_ = text;
    applyWidth(kMessagePanel);
}

int StatusPanels::messagePanelLeastTwips() const {
    const QLabel* label = panelLabel(kMessagePanel);
    if (message_least_text_.isEmpty()) return kMessagePanelMinimumTwips;
    // The text's ink may reach a little past its advance: the elision
    // measures both.
    const QFontMetrics metrics = label->fontMetrics();
    const int need = std::max(metrics.horizontalAdvance(message_least_text_),
                              metrics.boundingRect(message_least_text_).width()) +
                     textChrome(*label);
    const int dpi = std::max(1, logicalDpiX());
    // Rounded up, so that the pixels shown again hold the text.
    const int need_twips = (need * kTwipsPerInch + dpi - 1) / dpi;
    return std::max(kMessagePanelMinimumTwips, need_twips);
}

void StatusPanels::fitMessagePanel(int outer_width_twips) {
    int others = 0;
    for (int panel = 1; panel < kMessagePanel; ++panel) others += panelWidthTwips(panel);
    const int least = messagePanelLeastTwips();
    const bool room = others < outer_width_twips - least;
    setPanelWidthTwips(kMessagePanel, room ? outer_width_twips - others : least);
}

void StatusPanels::changeEvent(QEvent* event) {
    QStatusBar::changeEvent(event);
    if (event->type() != QEvent::FontChange) return;
    // Another font needs other widths for the same texts.
    applyWidth(kMessagePanel);
    showText(kPathPanel);
    showText(kMovePanel);
}

void StatusPanels::applyWidth(int panel) {
    QLabel* label = panelLabel(panel);
    if (panel == kMessagePanel) {
        // The message panel stretches over the rest of the bar (the bar's
        // margins and spacing included), never narrower than its least width.
        label->setMinimumWidth(twipsToPixels(messagePanelLeastTwips(), logicalDpiX()));
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    if (panel == kPathPanel || panel == kMovePanel) {
        showText(panel);  // sets the widths for the text
        return;
    }
    label->setFixedWidth(twipsToPixels(panelWidthTwips(panel), logicalDpiX()));
}

}  // namespace korvane::platform
