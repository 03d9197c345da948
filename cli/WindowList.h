// `layercopier windows`: the windows a run could take, one per line, and the choices of
// `run --window` and `run --title` among them.
#pragma once

#include <string>
#include <vector>

#include "desktop/Desktop.h"

// "0x1a00007<TAB>100,80,640,480<TAB>Page 1 - Viewer\n" per window: the id as --window takes it,
// the outer frame as X,Y,W,H, and the title, its tabs and line breaks shown as spaces.
std::string WindowListText(const std::vector<ListedWindow>& windows, IDesktop& desktop);

// The windows whose title holds the text, in the list's order.
std::vector<ListedWindow> WindowsTitled(const std::vector<ListedWindow>& windows,
                                        const std::string& text);
// Whether the list has the window with the id.
bool ListsWindow(const std::vector<ListedWindow>& windows, WindowId id);
