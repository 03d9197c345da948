/*
 * Puts the state of a run into single lines of text and sorts the reasons for its end into the
 * classes that decide the exit status. Nothing is kept between calls.
 */
#include "cli/RunProgress.h"

#include <cstdio>

EndClass ClassOf(EndReason reason) {
    switch (reason) {
    case EndReason::TitleStayed:
    case EndReason::PictureStayed:
    case EndReason::Wrapped:
    case EndReason::FrameCap:
        return EndClass::ByItsRule;
    case EndReason::Stopped:
        return EndClass::Stopped;
    case EndReason::SaveFailed:
    case EndReason::KeyFailed:
    case EndReason::TargetClosed:
    case EndReason::OutOfMemory:
        // These leave the switch for the return below, which also makes a reason without a case
        // count as failed.
        break;
    }
    return EndClass::Failed;
}

std::string OneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line) {
        // Where char is signed, the bytes of UTF-8 letters are negative; without the cast they
        // would be blanked too.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = ' ';
        }
    }
    return line;
}

std::string FrameProgressText(const SavedFrame& frame, std::int64_t elapsedMs, bool forTerminal) {
    const std::int64_t seconds = elapsedMs / 1000;
    // 12 frames in 7000 ms give 12 * 1000.0 / 7000, shown as 1.7; no time elapsed gives 0.0
    // instead of a division by zero.
    const double perSecond = elapsedMs > 0 ? frame.number * 1000.0 / elapsedMs : 0.0;
    char timing[64];
    // Minutes do not turn into hours: 3725 seconds are shown as 62:05.
    std::snprintf(timing, sizeof timing, "%02lld:%02lld  %.1f fps",
                  static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60),
                  perSecond);
    const std::string title = OneLine(frame.title);
    if (forTerminal) {
        return "frame " + std::to_string(frame.number) + "  " + title + "  " + timing;
    }
    return "frame " + std::to_string(frame.number) + ": " + title + " (" + timing + ")";
}

std::string EndLineText(const RunEnd& end, std::size_t frames, const std::string& document) {
    return "end: " + OneLine(end.Text()) + "; " + std::to_string(frames) +
           (frames == 1 ? " frame" : " frames") + "; document: " + OneLine(document);
}
