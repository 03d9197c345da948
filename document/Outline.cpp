/*
 * Makes one outline entry for each run of neighbouring pages with the same title, pointing at the
 * run's first page.
 */
#include "document/PdfDocument.h"

std::vector<OutlineEntry> OutlineOf(const std::vector<DocumentPage>& pages) {
    std::vector<OutlineEntry> entries;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && pages[i].title == pages[i - 1].title) {
            continue;
        }
        std::string title = pages[i].title;
        if (title.empty()) {
            // Shown numbers start at 1, stored indices at 0.
            title = "Page " + std::to_string(i + 1);
        }
        entries.push_back({title, i});
    }
    return entries;
}
