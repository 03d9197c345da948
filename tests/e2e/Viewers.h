// Viewers that need the later settings, run end to end on both platforms: a document whose
// title never changes, stepped until its picture stays; one that steps with Right; one capped
// at a number of frames.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct Viewer {
    const char* name;
    std::vector<std::string> targetArgs;
    std::string settings; // the later settings' lines
    int frames;
    const char* nextKey; // as the target logs it
    int nextKeys;        // how many it receives
};

inline void PrintTo(const Viewer& viewer, std::ostream* out) {
    *out << viewer.name;
}

inline const std::vector<Viewer>& Viewers() {
    static const std::vector<Viewer> kViewers = {
        {"StaticTitleByPicture",
         {"--layers", "4", "--static-title"},
         "m_nStopRule=1\n",
         4,
         "Next",
         4},
        {"SteppedByRight",
         {"--layers", "3", "--next-key", "Right"},
         "m_sNextKey=Right\n",
         3,
         "Right",
         3},
        {"CappedAtThree", {"--layers", "10"}, "m_nMaxFrames=3\n", 3, "Next", 2},
    };
    return kViewers;
}

inline std::string ViewerName(const ::testing::TestParamInfo<Viewer>& info) {
    return info.param.name;
}

} // namespace e2e
