#include "chess/window_services.h"

namespace korvane::chess {

WindowServices& null_window()
{
    static NullWindow window;
    return window;
}

void HeadlessWindow::set_status_panel(int panel, std::string_view text)
{
    panels_[panel] = std::string(text);
    ++writes_[panel];
}

std::string HeadlessWindow::status_panel(int panel) const
{
    auto it = panels_.find(panel);
    return it == panels_.end() ? std::string() : it->second;
}

int HeadlessWindow::status_writes(int panel) const
{
    auto it = writes_.find(panel);
    return it == writes_.end() ? 0 : it->second;
}

}  // namespace korvane::chess
