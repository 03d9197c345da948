/*
 * Words a run's end as a fixed phrase for the reason plus an optional detail: SaveFailed with the
 * detail "a.png" gives "save failed: a.png".
 */
#include "capture/RunEnd.h"

const char* WordsOf(EndReason reason) {
    switch (reason) {
    case EndReason::TitleStayed:
        return "title stayed";
    case EndReason::PictureStayed:
        return "picture stayed";
    case EndReason::Wrapped:
        return "wrapped to frame 1";
    case EndReason::FrameCap:
        return "frame cap";
    case EndReason::SaveFailed:
        return "save failed";
    case EndReason::KeyFailed:
        return "key failed";
    case EndReason::TargetClosed:
        return "target closed";
    case EndReason::Stopped:
        return "stopped";
    case EndReason::OutOfMemory:
        return "out of memory";
    }
    // Reached only by a value that is none of the enumerators, since each case above returns.
    return "?";
}

std::string RunEnd::Text() const {
    std::string text = WordsOf(reason);
    if (!detail.empty()) {
        text += ": " + detail;
    }
    return text;
}
