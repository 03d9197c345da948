// What one capture step does, decided from what it has seen; the step itself only looks, saves
// and sends keys. Kept free of the platform so that every case can be checked as a table.
#pragma once

#include <cstdint>

#include "capture/RunEnd.h"

// What the step has seen of the target, compared with what the run kept.
struct StepFacts {
    std::int32_t frame = 1;     // the number the grab gets if it is saved
    std::int32_t maxFrames = 0; // the frame cap; 0 or less: none
    bool byPicture = false;     // the stop rule is the picture's, not the title's
    bool titleStayed = false;   // the title is the one read before the last key
    bool ownTitle = false;      // the title is one of our own windows'
    bool grabbed = true;        // the grab worked (not looked at when a title rule ends)
    bool showsLast = false;     // the grab's pixels are the frame before's
    bool showsFirst = false;    // the grab has frame 1's title and pixels
    bool holding = false;       // a frame equal to frame 1 waits for this grab to confirm a wrap
    bool showsSecond = false;   // the grab has frame 2's title and pixels
    // Where the first frames share their title, a wrap is the whole first cycle seen again:
    bool repeatsFirst = false; // the grab may be part of it (the frames before it repeat too)
    bool cameRound = false;    // with the grab, all of it has come round
};

enum class StepAction {
    Save, // save the grab and send the next key
    Hold, // keep the grab back, send the next key: the grab after it says whether it wrapped
    // Save the grab's file and send the next key, but count it as a frame only once the first
    // cycle turns out not to come round (a wrap removes it)
    Defer,
    End, // end the run for the reason, the grab not saved
};

struct StepDecision {
    // The held frame is no wrap: it is saved (as frame - 1) before anything else happens.
    bool saveHeld = false;
    StepAction action = StepAction::Save;
    // For End: why. For Save: the saved frame is the last (the frame cap) when lastFrame is set.
    EndReason reason = EndReason::TitleStayed;
    bool lastFrame = false;
};

// Whether the step must grab at all: a title rule that ends the run needs no pixels.
bool StepNeedsGrab(const StepFacts& facts);

StepDecision DecideStep(const StepFacts& facts);
