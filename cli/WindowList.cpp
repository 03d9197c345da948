#include "cli/WindowList.h"

std::string WindowListText(const std::vector<ListedWindow>& windows, IDesktop& desktop) {
    std::string text;
    for (const ListedWindow& window : windows) {
        std::string title = window.title;
        for (char& c : title) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                c = ' ';
            }
        }
        const Rect& f = window.frame;
        text += desktop.WindowIdText(window.id) + '\t' + std::to_string(f.left) + ',' +
                std::to_string(f.top) + ',' + std::to_string(f.Width()) + ',' +
                std::to_string(f.Height()) + '\t' + title + '\n';
    }
    return text;
}

std::vector<ListedWindow> WindowsTitled(const std::vector<ListedWindow>& windows,
                                        const std::string& text) {
    std::vector<ListedWindow> found;
    for (const ListedWindow& window : windows) {
        if (window.title.find(text) != std::string::npos) {
            found.push_back(window);
        }
    }
    return found;
}

std::vector<ListedWindow> WindowsWithId(const std::vector<ListedWindow>& windows, WindowId id) {
    std::vector<ListedWindow> found;
    for (const ListedWindow& window : windows) {
        if (window.id == id) {
            found.push_back(window);
        }
    }
    return found;
}
