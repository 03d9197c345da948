/*
 * Writes windows as lines of tab-separated fields and picks among them by title or id, working
 * only on the list it is given.
 */
#include "cli/WindowList.h"

#include <algorithm>

#include "cli/RunProgress.h"

std::string WindowListText(const std::vector<ListedWindow>& windows, IDesktop& desktop) {
    std::string text;
    for (const ListedWindow& window : windows) {
        const Rect& f = window.frame;
        // OneLine takes tabs and line breaks out of the title, so that a title cannot add a field
        // or a line.
        text += desktop.WindowIdText(window.id) + '\t' + std::to_string(f.left) + ',' +
                std::to_string(f.top) + ',' + std::to_string(f.Width()) + ',' +
                std::to_string(f.Height()) + '\t' + OneLine(window.title) + '\n';
    }
    return text;
}

std::vector<ListedWindow> WindowsTitled(const std::vector<ListedWindow>& windows,
                                        const std::string& text) {
    std::vector<ListedWindow> found;
    for (const ListedWindow& window : windows) {
        // Upper and lower case differ, and the text may stand anywhere in the title: "Page 1" also
        // finds "Page 12".
        if (window.title.find(text) != std::string::npos) {
            found.push_back(window);
        }
    }
    return found;
}

bool ListsWindow(const std::vector<ListedWindow>& windows, WindowId id) {
    return std::any_of(windows.begin(), windows.end(),
                       [id](const ListedWindow& window) { return window.id == id; });
}
