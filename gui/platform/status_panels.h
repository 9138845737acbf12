// The main window's status bar: ten text panels numbered from 1, each of a
// set width, the last one taking the rest of the window's width. The path
// panel may widen beyond its set width, into the room of the last one, as
// far as it needs to show a file name whole.
#pragma once

#include <QStatusBar>
#include <QString>
#include <array>

class QLabel;

namespace korvane::platform {

class StatusPanels : public QStatusBar {
    Q_OBJECT

  public:
    static constexpr int kPanelCount = 10;
    // The panel that takes the rest of the width, and its least width (the
    // panel is never narrower than its least text needs either).
    static constexpr int kMessagePanel = 10;
    static constexpr int kMessagePanelMinimumTwips = 200;
    // The panel that names the open database: a path too long for it shows
    // the file name whole and the folder shortened in its middle.
    static constexpr int kPathPanel = 1;
    // The panel that shows the move in hand and the material balance: a
    // line too long for it widens it when the bar has room, else it shows
    // its first words whole with an ellipsis.
    static constexpr int kMovePanel = 2;
    // Widths of panels 1 to 9 in twips: database label, game count or move
    // line, "hm" ply, "v" level, ply count, engine name, engine state,
    // opening book, running count or ECO code.
    static constexpr std::array<int, kPanelCount - 1> kDefaultWidthsTwips{
        2600, 1800, 700, 500, 600, 1200, 1600, 1300, 800};

    explicit StatusPanels(QWidget* parent = nullptr);

    // Shows text unchanged (as plain text) in panel (1..10), a long path in
    // the path panel with its file name whole (the panel widening for it
    // when the bar has room) and its folder shortened, a message too long
    // for the message panel with its middle shortened (the whole text in
    // the tool tip); a panel number outside that range changes nothing.
    void setPanelText(int panel, const QString& text);
    // The text last written to panel (whole), or "" for a number outside 1..10.
    QString panelText(int panel) const;

    // Sets the width of panel in twips (negative widths count as 0).
    void setPanelWidthTwips(int panel, int twips);
    // The width of panel in twips, 0 for a number outside 1..10.
    int panelWidthTwips(int panel) const;

    // The message panel is never narrower than text needs in the bar's font
    // (the longest activity the program names there), nor than 200 twips.
    void setMessagePanelLeastText(const QString& text);
    // The least width of the message panel in twips.
    int messagePanelLeastTwips() const;

    // Gives panel 10 the rest of a window outer_width_twips wide: the outer
    // width less the widths of panels 1 to 9 when they leave more than the
    // panel's least width, else that least width.
    void fitMessagePanel(int outer_width_twips);

    // The label that shows panel (1..10).
    QLabel* panelLabel(int panel) const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void applyWidth(int panel);
    // Writes the panel's text into its label, fitted to its width.
    void showText(int panel);

    std::array<QLabel*, kPanelCount> labels_{};
    std::array<QString, kPanelCount> texts_{};
    std::array<int, kPanelCount> widths_twips_{};
    QString message_least_text_;
};

}  // namespace korvane::platform
