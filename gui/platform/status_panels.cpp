#include "status_panels.h"

#include <QLabel>
#include <algorithm>

#include "twips.h"

namespace korvane::platform {

namespace {

bool validPanel(int panel) {
    return panel >= 1 && panel <= StatusPanels::kPanelCount;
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
    if (QLabel* label = panelLabel(panel)) label->setText(text);
}

QString StatusPanels::panelText(int panel) const {
    const QLabel* label = panelLabel(panel);
    return label != nullptr ? label->text() : QString();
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
}

}  // namespace korvane::platform
