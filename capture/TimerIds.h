// The main window's timers, each by its number: the capture run's two, those of the auto pause
// wait that the run starts, and the one that follows the document a run ends in.
#pragma once

constexpr unsigned TIMER_WAIT_TARGET = 1; // polls for the target once a second
constexpr unsigned TIMER_STEP = 2;        // the next capture step; the longest wait for a layer
constexpr unsigned TIMER_SETTLE = 3;      // auto pause: nothing changed for the settle time
constexpr unsigned TIMER_WATCH_POLL = 4;  // auto pause: looks at the target where no watch can
constexpr unsigned TIMER_SHORTEST = 5;    // auto pause: the shortest wait has passed
constexpr unsigned TIMER_DOCUMENT = 6;    // polls the document being made after a run
