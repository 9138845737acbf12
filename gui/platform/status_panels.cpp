#include "status_panels.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "twips.h"

namespace korvane::platform {

namespace {

bool validPanel(int panel) {
    return panel >= 1 && panel <= StatusPanels::kPanelCount;
}

// Room for text inside a label width pixels wide (its frame and the
// label's own indent taken off).
int textRoom(const QLabel& label, int width) {
    const int indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    return width - 2 * label.frameWidth() - 2 * label.margin() - indent;
}

// path as it fits into room pixels: whole when it fits, else the folder
// shortened in its middle and the file name (the part after the last "/")
// whole.
QString fittedPath(const QString& path, const QFontMetrics& metrics, int room) {
    if (metrics.horizontalAdvance(path) <= room) return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return path;
    const QString name = path.mid(slash);
    const QString folder = metrics.elidedText(path.left(slash), Qt::ElideMiddle,
                                              std::max(0, room - metrics.horizontalAdvance(name)));
    return (folder.isEmpty() ? QString(QChar(0x2026)) : folder) + name;
}

}  // namespace

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int i = 0; i < kPanelCount; ++i) {
        auto* label = new QLabel(this);
        // Panels show file names and game data: never as markup.
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(0);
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
    if (panel != kPathPanel) {
        label->setText(text);
        return;
    }
    const QString shown = fittedPath(text, label->fontMetrics(),
                                     textRoom(*label, twipsToPixels(panelWidthTwips(panel), logicalDpiX())));
    label->setText(shown);
    // A shortened path can be read whole in the panel's tool tip.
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

void StatusPanels::fitMessagePanel(int outer_width_twips) {
    int others = 0;
    for (int panel = 1; panel < kMessagePanel; ++panel) others += panelWidthTwips(panel);
    const bool room = others < outer_width_twips - kMessagePanelMinimumTwips;
    setPanelWidthTwips(kMessagePanel,
                       room ? outer_width_twips - others : kMessagePanelMinimumTwips);
}

void StatusPanels::applyWidth(int panel) {
    QLabel* label = panelLabel(panel);
    if (panel == kMessagePanel) {
        // The message panel stretches over the rest of the bar (the bar's
        // margins and spacing included), never narrower than its least width.
        label->setMinimumWidth(twipsToPixels(kMessagePanelMinimumTwips, logicalDpiX()));
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    label->setFixedWidth(twipsToPixels(panelWidthTwips(panel), logicalDpiX()));
    if (panel == kPathPanel) showText(panel);
}

}  // namespace korvane::platform
