// The wrap under one title: frames repeat the first ones only when the whole first cycle comes
// round again, frame for frame; every frame kept back until then is a page when it does not.
#include "capture/RepeatCycle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A frame of the page named by a letter: pages of one letter look alike, under one title.
FrameMark Page(char letter) {
    FrameMark mark;
    mark.title = TitleHash("Report.pdf", 10);
    mark.picture.width = 4;
    mark.picture.height = 2;
    mark.picture.bitsPerPixel = 32;
    mark.picture.hash = static_cast<unsigned char>(letter);
    return mark;
}

// Whether frames n/2+1..n show frames 1..n/2 again, as the definition reads.
bool CameRound(const std::string& pages, std::size_t n) {
    return n % 2 == 0 && pages.compare(0, n / 2, pages, n / 2, n / 2) == 0;
}

// Feeds the pages; checks at every frame that the frames counted as pages are exactly the ones
// before those kept back, in order, and that the wrap comes at the first frame that completes
// the first cycle again. Returns the frame that wrapped (0: none).
std::size_t WrapOf(const std::string& pages) {
    RepeatCycle cycle;
    std::size_t counted = 0;
    for (std::size_t n = 1; n <= pages.size(); ++n) {
        const RepeatCycle::Step step = cycle.Add(Page(pages[n - 1]));
        counted += static_cast<std::size_t>(step.released) + (step.keptBack ? 0 : 1);
        EXPECT_EQ(counted + static_cast<std::size_t>(cycle.KeptBack()), n) << pages << " at " << n;
        // Kept back: the latest frames, as many as repeat the first ones.
        const std::size_t kept = static_cast<std::size_t>(cycle.KeptBack());
        EXPECT_EQ(pages.compare(n - kept, kept, pages, 0, kept), 0) << pages << " at " << n;
        EXPECT_EQ(step.cameRound, CameRound(pages, n)) << pages << " at " << n;
        if (step.cameRound) {
            return n;
        }
    }
    return 0;
}

TEST(RepeatCycle, AWrapIsTheWholeFirstCycleAgainAndNothingShorter) {
    struct Case {
        const char* pages; // the frames as the run sees them, one letter a page
        std::size_t wrap;  // the frame that completes the first cycle again (0: none)
    };
    const Case cases[] = {
        {"ABCDEABCDE", 10},               // an ordinary wrap after five pages
        {"ABCDEFGHABCDABCDEFGHABCD", 24}, // twelve pages, the last four like the first four
        {"ABCDEFGHABCD", 0},              // the same twelve, ending without a wrap
        {"ABCABDABCABD", 12},             // two pages in a row repeat inside the cycle
        // Pages 3-4 like pages 1-2 cannot be told from a two-page document that wrapped.
        {"ABABCABABC", 4},
        {"ABACADABACAD", 12}, // a separator page between the others
        {"ABACADA", 0},       // the separator seen again, and no more
        {"ABCAXABCAX", 10},   // the repeat breaks on the fifth page, then comes round
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrapOf(c.pages), c.wrap) << c.pages;
    }
}

// Every document of up to nine pages from three looks, read twice as a wrapping viewer shows
// it, no page like the one before it (that ends a run as a picture that stayed): WrapOf checks
// each frame against the definition, and some frame must complete the first cycle.
TEST(RepeatCycle, EveryShortDocumentReadTwiceFollowsTheDefinitionAndWraps) {
    std::string pages = "A";
    const auto each = [&](auto& self) -> void {
        if (pages.size() > 1 && pages.back() != pages.front()) {
            EXPECT_NE(WrapOf(pages + pages), 0u) << pages;
        }
        if (pages.size() == 9) {
            return;
        }
        for (const char next : {'A', 'B', 'C'}) {
            if (next != pages.back()) {
                pages.push_back(next);
                self(self);
                pages.pop_back();
            }
        }
    };
    each(each);
}

} // namespace
