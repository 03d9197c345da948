// Whether a run's frames have come round to its first ones again, frame for frame, for targets
// whose titles cannot tell pages apart: a page that looks like the first (a blank separator, a
// form printed again) starts a possible repeat, and only the whole first cycle seen again, each
// frame as it was, makes it a wrap. Frames are compared by short marks (a hash of the title,
// the picture's size and hash), never by pixels, so that a cycle of any length costs a few
// bytes a frame.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/PictureHash.h"

struct FrameMark {
    std::uint64_t title = 0;
    PictureHash picture;

    bool operator==(const FrameMark&) const = default;
};

// A title's hash for FrameMark.
std::uint64_t TitleHash(const char* text, std::size_t size);

class RepeatCycle {
public:
    // What one more frame tells.
    struct Step {
        // Frames kept back as a possible repeat that are pages after all, oldest first.
        int released = 0;
        // This frame may repeat the first ones: it is kept back until that is settled.
        bool keptBack = false;
        // With this frame the first cycle has come round whole: the target wrapped.
        bool cameRound = false;
    };

    // Adds the run's next frame (frame 1 first).
    Step Add(const FrameMark& mark);
    // How many of the frames added are kept back now, the latest ones.
    int KeptBack() const { return m_matched.empty() ? 0 : m_matched.back(); }

private:
    std::vector<FrameMark> m_marks;
    // For each frame: how many of the frames up to it, the latest ones, repeat the first ones
    // in order (the longest such run short of all of them).
    std::vector<int> m_matched;
};
