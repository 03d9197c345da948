#include "capture/StepDecision.h"

namespace {
// The picture rule looks past the title, but a target titled as our own windows are is none the
// user means to capture.
bool EndsByTitle(const StepFacts& f) {
    return f.byPicture ? f.ownTitle : f.titleStayed;
}
} // namespace

bool StepNeedsGrab(const StepFacts& facts) {
    return facts.holding || !EndsByTitle(facts);
}

StepDecision DecideStep(const StepFacts& f) {
    StepDecision d;
    if (f.holding) {
        // Frame 1 and then frame 2 again: the target has shown every layer and started over.
        if (f.grabbed && f.showsSecond) {
            d.action = StepAction::End;
            d.reason = EndReason::Wrapped;
            return d;
        }
        // A page that only looks like the first: it is a frame of its own.
        d.saveHeld = true;
    }
    const auto end = [&d](EndReason reason) {
        d.action = StepAction::End;
        d.reason = reason;
        return d;
    };
    if (EndsByTitle(f)) {
        return end(EndReason::TitleStayed);
    }
    if (!f.grabbed) {
        return end(EndReason::SaveFailed);
    }
    const bool later = f.frame > 1;
    if (f.byPicture && later && f.showsLast) {
        return end(EndReason::PictureStayed);
    }
    // The whole first round seen again under one title (a round of one frame is the picture
    // that stayed, above).
    if (f.cameRound) {
        return end(EndReason::Wrapped);
    }
    const bool capReached = f.maxFrames > 0 && f.frame >= f.maxFrames;
    // At the cap no key may follow, so a frame like frame 1 is saved rather than held.
    if (later && f.showsFirst && !capReached) {
        d.action = StepAction::Hold;
        return d;
    }
    if (later && f.repeatsFirst && !capReached) {
        d.action = StepAction::Defer;
        return d;
    }
    d.action = StepAction::Save;
    if (capReached) {
        d.lastFrame = true;
        d.reason = EndReason::FrameCap;
    }
    return d;
}
