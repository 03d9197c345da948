// The capture step's decisions as a table: what it has seen in, what it does out. And the words
// the run log writes.
#include <gtest/gtest.h>

#include <string>

#include "capture/RunLog.h"
#include "capture/StepDecision.h"

namespace {

// Each row changes a few facts of an ordinary step, and rows with several facts set fix which one
// wins. A failed grab comes before a wrap, a wrap before a title that stayed, and a picture that
// stayed before a round of the first cycle.
TEST(StepDecisionTest, EachSituationGivesItsAction) {
    using A = StepAction;
    using R = EndReason;
    struct Case {
        const char* what;
        StepFacts facts;
        // Whether a frame kept back by an earlier step is to be saved before the action is carried
        // out.
        bool saveHeld;
        A action;
        R reason; // for End, and a capped Save
        // True in just the rows where a Save reaches the cap: the frame is still saved, and the
        // run ends after it.
        bool lastFrame;
    };
    // Takes any lambda, as each row's has its own type. Frame 5 is well past the first, so looking
    // like frame 1 means a return to it, and caps of 5 and 6 lie at the step and just above it.
    const auto facts = [](auto change) {
        StepFacts f;
        f.frame = 5;
        change(f);
        return f;
    };
    // The first row also shows that the default maxFrames sets no cap: frame 5 is saved and is not
    // the last.
    const Case cases[] = {
        {"a new layer", facts([](StepFacts&) {}), false, A::Save, R::TitleStayed, false},
        {"title rule: the title stayed", facts([](StepFacts& f) { f.titleStayed = true; }), false,
         A::End, R::TitleStayed, false},
        {"picture rule: the title stayed", facts([](StepFacts& f) {
             // Under the picture rule an unchanged title proves nothing, so the step goes on to
             // save.
             f.byPicture = true;
             f.titleStayed = true;
         }),
         false, A::Save, R::TitleStayed, false},
        {"picture rule: our own title", facts([](StepFacts& f) {
             // Our own title ends the run under either rule's settings shown here, and is reported
             // as a title that stayed.
             f.byPicture = true;
             f.ownTitle = true;
         }),
         false, A::End, R::TitleStayed, false},
        {"picture rule: the picture stayed", facts([](StepFacts& f) {
             // Both matches are set: the picture that stayed wins, so the frame is not held as a
             // possible wrap.
             f.byPicture = true;
             f.showsLast = true;
             f.showsFirst = true;
         }),
         false, A::End, R::PictureStayed, false},
        {"title rule: the picture stayed", facts([](StepFacts& f) { f.showsLast = true; }), false,
         A::Save, R::TitleStayed, false},
        {"the grab failed", facts([](StepFacts& f) { f.grabbed = false; }), false, A::End,
         R::SaveFailed, false},
        {"frame 1 again: held back", facts([](StepFacts& f) { f.showsFirst = true; }), false,
         A::Hold, R::TitleStayed, false},
        {"frame 1 as frame 1", facts([](StepFacts& f) {
             // The first frame naturally looks like itself; holding it would keep back every run's
             // start.
             f.frame = 1;
             f.showsFirst = true;
         }),
         false, A::Save, R::TitleStayed, false},
        {"frame 1 again at the cap: saved", facts([](StepFacts& f) {
             // No later grab will come to tell a wrap from a real page, so the frame is saved
             // instead of held.
             f.showsFirst = true;
             f.maxFrames = 5;
         }),
         false, A::Save, R::FrameCap, true},
        {"the cap", facts([](StepFacts& f) { f.maxFrames = 5; }), false, A::Save, R::FrameCap,
         true},
        {"below the cap", facts([](StepFacts& f) { f.maxFrames = 6; }), false, A::Save,
         R::TitleStayed, false},
        {"held, then frame 2: a wrap", facts([](StepFacts& f) {
             // The held frame was frame 1 again and this one is frame 2 again, so both are repeats
             // and the held one is dropped.
             f.holding = true;
             f.showsSecond = true;
         }),
         false, A::End, R::Wrapped, false},
        {"held, then frame 2 with the title stayed", facts([](StepFacts& f) {
             f.holding = true;
             f.showsSecond = true;
             f.titleStayed = true;
         }),
         false, A::End, R::Wrapped, false},
        {"held, then a new layer", facts([](StepFacts& f) { f.holding = true; }), true, A::Save,
         R::TitleStayed, false},
        {"held, then the title stayed", facts([](StepFacts& f) {
             // Nothing has shown a wrap, so the held frame counts as a real page and is saved
             // before the run ends.
             f.holding = true;
             f.titleStayed = true;
         }),
         true, A::End, R::TitleStayed, false},
        {"held, then the picture stayed", facts([](StepFacts& f) {
             f.holding = true;
             f.byPicture = true;
             f.showsLast = true;
         }),
         true, A::End, R::PictureStayed, false},
        {"held, then the grab failed", facts([](StepFacts& f) {
             // showsSecond is set to prove it is ignored: without a grab there is no picture to
             // compare, and the held frame is kept.
             f.holding = true;
             f.grabbed = false;
             f.showsSecond = true;
         }),
         true, A::End, R::SaveFailed, false},
        {"held, then the cap", facts([](StepFacts& f) {
             // Two frames are saved in this step: the held one first, then the current one as the
             // last.
             f.holding = true;
             f.maxFrames = 5;
         }),
         true, A::Save, R::FrameCap, true},
        {"one title: may repeat the first frames", facts([](StepFacts& f) {
             // A possible repeat is neither saved nor taken as the end yet; cameRound in the next
             // row is what settles it.
             f.byPicture = true;
             f.repeatsFirst = true;
         }),
         false, A::Defer, R::TitleStayed, false},
        {"one title: the first cycle came round", facts([](StepFacts& f) {
             f.byPicture = true;
             f.repeatsFirst = true;
             f.cameRound = true;
         }),
         false, A::End, R::Wrapped, false},
        {"one title: may repeat, at the cap", facts([](StepFacts& f) {
             // As with a held frame, the cap leaves no step to settle the doubt, so the frame is
             // saved.
             f.byPicture = true;
             f.repeatsFirst = true;
             f.maxFrames = 5;
         }),
         false, A::Save, R::FrameCap, true},
        {"one title: a round of one frame is a picture that stayed", facts([](StepFacts& f) {
             // A cycle of length one cannot be told from a picture that stopped changing, and
             // showsLast decides for the latter.
             f.byPicture = true;
             f.repeatsFirst = true;
             f.cameRound = true;
             f.showsLast = true;
         }),
         false, A::End, R::PictureStayed, false},
        {"one title: may repeat, the picture stayed", facts([](StepFacts& f) {
             f.byPicture = true;
             f.repeatsFirst = true;
             f.showsLast = true;
         }),
         false, A::End, R::PictureStayed, false},
        {"one title: may repeat, our own title", facts([](StepFacts& f) {
             f.byPicture = true;
             f.repeatsFirst = true;
             f.ownTitle = true;
         }),
         false, A::End, R::TitleStayed, false},
    };
    for (const Case& c : cases) {
        const StepDecision d = DecideStep(c.facts);
        EXPECT_EQ(d.saveHeld, c.saveHeld) << c.what;
        EXPECT_EQ(d.action, c.action) << c.what;
        // In the other rows the reason is only a filler, so it is not compared.
        if (c.action == A::End || c.lastFrame) {
            EXPECT_EQ(d.reason, c.reason) << c.what;
        }
        EXPECT_EQ(d.lastFrame, c.lastFrame) << c.what;
    }
}

// A title rule that ends the run needs no grab; everything else does.
TEST(StepDecisionTest, OnlyAnEndByTheTitleSkipsTheGrab) {
    StepFacts f;
    EXPECT_TRUE(StepNeedsGrab(f));
    f.titleStayed = true;
    EXPECT_FALSE(StepNeedsGrab(f));
    f.holding = true; // a held frame needs the grab that tells whether it wrapped
    EXPECT_TRUE(StepNeedsGrab(f));
    // Clears the held frame, which would ask for a grab by itself and hide what the picture rule
    // does.
    f = {};
    f.byPicture = true;
    f.titleStayed = true;
    EXPECT_TRUE(StepNeedsGrab(f));
    // The one fact that changes the answer here: our own title ends the run whatever the picture
    // shows, as in the table above.
    f.ownTitle = true;
    EXPECT_FALSE(StepNeedsGrab(f));
}

// Only a failed save and a failed key carry a detail, put after a colon; the other reasons are
// given an empty one and read as fixed words.
TEST(RunLogTest, EveryEndReasonHasItsWords) {
    EXPECT_EQ(RunEnd({EndReason::TitleStayed, ""}).Text(), "title stayed");
    EXPECT_EQ(RunEnd({EndReason::PictureStayed, ""}).Text(), "picture stayed");
    EXPECT_EQ(RunEnd({EndReason::Wrapped, ""}).Text(), "wrapped to frame 1");
    EXPECT_EQ(RunEnd({EndReason::FrameCap, ""}).Text(), "frame cap");
    EXPECT_EQ(RunEnd({EndReason::SaveFailed, "disk full"}).Text(), "save failed: disk full");
    EXPECT_EQ(RunEnd({EndReason::KeyFailed, "Home"}).Text(), "key failed: Home");
    EXPECT_EQ(RunEnd({EndReason::TargetClosed, ""}).Text(), "target closed");
    EXPECT_EQ(RunEnd({EndReason::Stopped, ""}).Text(), "stopped");
    EXPECT_EQ(RunEnd({EndReason::OutOfMemory, ""}).Text(), "out of memory");
}

// Titles are bytes as the window holds them: a log line stays one line of valid UTF-8.
TEST(RunLogTest, LogTextIsOneLineOfValidUtf8) {
    // Each control byte, the NUL and 0x7F included, becomes one space, and each byte that is not
    // part of valid UTF-8 becomes one U+FFFD, written EF BF BD. A cut sequence of two bytes
    // therefore gives two marks and an encoded surrogate three. The NUL row passes its length of
    // 8, as a plain C string would end at the NUL.
    const struct {
        std::string in, out;
    } cases[] = {
        {"Page 1", "Page 1"},
        {"Seite \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Seite \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\tb\nc\rd\x7F", "a b c d "},
        {"Latin-1 \xFC!", "Latin-1 \xEF\xBF\xBD!"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("nul \0 in", 8), "nul   in"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogText(c.in), c.out) << c.in;
    }
    // The suffix is added to the base path as it is, with the backslash left alone.
    EXPECT_EQ(RunLogPath("C:\\buffer"), "C:\\buffer.log");
}

} // namespace
