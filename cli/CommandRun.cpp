/*
 * Drives one capture run from the choice of its target to the exit status, on a single event loop.
 * Execute finds the target or waits for a click, then stays in the loop while timers and
 * interruptions move m_phase towards Done. CaptureRun reports back through the IRunHost methods:
 * RunEnded keeps the result and starts the document, PollDocument watches it, and Finish writes
 * the end line and quits the loop. Paths of saved files go to the output stream and all other text
 * to the error stream, so that a script can read the paths alone.
 */
#include "cli/CommandRun.h"

#include <vector>

#include "capture/RunDocument.h"
#include "capture/RunSettings.h"
#include "capture/TimerIds.h"
#include "cli/CommandLine.h"
#include "cli/RunProgress.h"
#include "cli/WindowList.h"

namespace {
// The wait for a click looks at the front window five times a second, so a window in front for
// less than 200 ms can be missed.
constexpr int kClickPollMs = 200;
} // namespace

// The settings and the output are copied; the desktop and the loop are held by reference and must
// outlive this object.
CommandRun::CommandRun(const CaptureSettings& settings, IDesktop& desktop, CommandLoop& loop,
                       const CommandOutput& output)
    : m_settings(settings), m_desktop(desktop), m_loop(loop), m_output(output) {}

// A document still being made is cancelled and waited for: it leaves no file behind.
CommandRun::~CommandRun() = default;

// Good for one call per object, since the phase, the flags and the document's text are not set
// back.
int CommandRun::Execute(const RunOptions& options) {
    if (options.targetBy == TargetBy::Click) {
        // The window in front now, often the terminal itself, is remembered so that the poll does
        // not take it for the clicked one.
        m_foregroundAtStart = m_desktop.GetForegroundWindow();
        Say("layercopier: click onto the window to capture (Ctrl+C gives up)");
        m_loop.StartTimer(TIMER_WAIT_TARGET, kClickPollMs);
    } else {
        WindowId target = kNoWindow;
        if (!FindTarget(options, target)) {
            return kExitNotBegun;
        }
        StartRun(target, true);
    }
    if (m_phase != Phase::Done) {
        m_loop.Run([this](unsigned id) { OnTimer(id); }, [this](int) { OnInterrupt(); });
    }
    // No run was made: the loop ended while the click was still awaited.
    if (m_run == nullptr) {
        return m_interrupted ? kExitInterrupted : kExitNotBegun;
    }
    // An interruption outranks the run's own end, even when it came only while the document was
    // being made.
    if (m_interrupted) {
        return kExitInterrupted;
    }
    // Both parts must have gone well: a run that reached its frame cap but whose document failed
    // gives kExitFailed.
    return ClassOf(m_end.reason) == EndClass::ByItsRule && !m_documentFailed ? kExitDone
                                                                             : kExitFailed;
}

bool CommandRun::FindTarget(const RunOptions& options, WindowId& target) {
    std::vector<ListedWindow> windows;
    std::string error;
    const bool listed = m_desktop.ListWindows(windows, error);
    if (options.targetBy == TargetBy::Window) {
        WindowId wanted = kNoWindow;
        ParseWindowId(options.target, wanted);
        // Where the desktop cannot list its windows, an id is accepted if its window has a title,
        // so an untitled one is refused there.
        const bool known =
            listed ? ListsWindow(windows, wanted) : !m_desktop.GetWindowText(wanted).empty();
        if (!known) {
            Say("layercopier: run: there is no window " + options.target +
                " that a run could take (see layercopier windows)");
            return false;
        }
        target = wanted;
        return true;
    }
    // A title can be looked for only in a list, so there is no second way here as there is for an
    // id.
    if (!listed) {
        Say("layercopier: run: --title: " + error);
        return false;
    }
    const std::vector<ListedWindow> matching = WindowsTitled(windows, options.target);
    // Several matches are refused instead of taking the first; they are printed with their ids,
    // ready for --window.
    if (matching.size() != 1) {
        Say("layercopier: run: " +
            std::string(matching.empty()
                            ? "no window's title holds '" + options.target + "'"
                            : std::to_string(matching.size()) + " windows' titles hold '" +
                                  options.target + "'; name one with --window:"));
        if (!matching.empty()) {
            std::fputs(WindowListText(matching, m_desktop).c_str(), m_output.err);
        }
        return false;
    }
    target = matching.front().id;
    return true;
}

// As Start! waits: the first window of another program that comes to the front, and whose title
// is not the one it is compared with.
void CommandRun::PollForClick() {
    const WindowId foreground = m_desktop.GetForegroundWindow();
    // m_foregroundAtStart keeps its value for the whole wait, so going back to that window does
    // not count as a click.
    if (foreground == kNoWindow || foreground == m_foregroundAtStart ||
        m_desktop.IsOwnWindow(foreground) ||
        m_desktop.GetWindowText(foreground) == m_settings.m_sTitle) {
        return;
    }
    // Stopped before the run starts, or the next tick could start a second run in place of the
    // first.
    m_loop.StopTimer(TIMER_WAIT_TARGET);
    StartRun(foreground, false);
}

void CommandRun::StartRun(WindowId target, bool activate) {
    std::string error;
    // A clicked window is in front already and is not activated. A failed activation is only a
    // warning, and the run goes on.
    if (activate && !m_desktop.ActivateWindow(target, error)) {
        Say("layercopier: the target could not be activated (" + error +
            "); its keys may not reach it");
    }
    // Set before Begin, so that a RunEnded called from within Begin is not overwritten with
    // Running.
    m_phase = Phase::Running;
    m_runStartMs = NowMs();
    const std::string title = m_desktop.GetWindowText(target);
    // IRunHost is a private base, so the conversion has to be made here; make_unique has no access
    // to it.
    IRunHost& host = *this;
    m_run = std::make_unique<CaptureRun>(RunSettingsOf(m_settings), m_desktop, host, target, title,
                                         m_settings.m_sTitle);
    m_run->Begin();
}

// Every id that is not one of the two timers handled here goes to the run, which shares the same
// loop, so the ids must stay distinct.
void CommandRun::OnTimer(unsigned id) {
    if (id == TIMER_WAIT_TARGET) {
        PollForClick();
    } else if (id == TIMER_DOCUMENT) {
        PollDocument();
    } else if (m_run != nullptr) {
        m_run->OnTimer(id);
    }
}

// The first interruption stops the run, whose frames make the document; one while the document
// is made stops it too, leaving no file.
void CommandRun::OnInterrupt() {
    m_interrupted = true;
    switch (m_phase) {
    case Phase::WaitingForClick:
        m_loop.StopTimer(TIMER_WAIT_TARGET);
        Say("layercopier: interrupted before a window was clicked");
        m_phase = Phase::Done;
        m_loop.Quit();
        break;
    case Phase::Running:
        // The phase is left for RunEnded to change; another interruption before that calls Stop
        // again.
        m_run->Stop();
        break;
    case Phase::Document:
        m_document.reset();
        // With a job under way the text holds the document's path, which the end line must not
        // name once the job is cancelled.
        m_documentText = "stopped";
        Finish();
        break;
    case Phase::Done:
        break;
    }
}

void CommandRun::FrameSaved(const SavedFrame& frame) {
    std::fprintf(m_output.out, "%s\n", frame.fileName.c_str());
    // Output to a pipe is buffered in blocks; the flush hands each path to a reading script as
    // soon as its frame is saved.
    std::fflush(m_output.out);
    const std::string progress =
        FrameProgressText(frame, NowMs() - m_runStartMs, m_output.terminal);
    if (m_output.terminal) {
        ShowProgress(progress);
    } else {
        Say(progress);
    }
}

void CommandRun::RunEnded(const RunEnd& end, const SavedFrames& frames) {
    m_end = end;
    m_frames = frames.size();
    std::string error;
    m_document = StartRunDocument(RunSettingsOf(m_settings), frames, error);
    // No job and no error means that no document is to be made: the text stays "none" and nothing
    // has failed.
    if (!m_document && !error.empty()) {
        m_documentFailed = true;
        m_documentText = "failed: " + error;
        Say("layercopier: " + error);
    } else if (m_document) {
        m_documentText = m_document->Path();
    }
    // The run's message, which comes after this, is written before the end line: the end line
    // waits for the loop's next round even without a document.
    m_phase = Phase::Document;
    m_loop.StartTimer(TIMER_DOCUMENT, m_document ? kDocumentPollMs : 0);
}

void CommandRun::PollDocument() {
    if (!m_document) {
        Finish();
        return;
    }
    const DocumentJob::Status status = m_document->Poll();
    if (!status.finished) {
        if (m_output.terminal) {
            ShowProgress(DocumentProgressText(status));
        }
        return;
    }
    // The path is copied before the job is destroyed; the status is a copy already, so both can be
    // used below.
    const std::string path = m_document->Path();
    m_document.reset();
    if (status.succeeded) {
        std::fprintf(m_output.out, "%s\n", path.c_str());
        std::fflush(m_output.out);
    } else {
        m_documentFailed = true;
        m_documentText = "failed: " + status.error;
        Say("layercopier: " + DocumentFailureText(path, status.error));
    }
    Finish();
}

void CommandRun::ShowMessage(const std::string& text) {
    Say("layercopier: " + text);
}

void CommandRun::Finish() {
    // The timer repeats, so it is stopped before the end line is written and the loop is told to
    // quit.
    m_loop.StopTimer(TIMER_DOCUMENT);
    Say(EndLineText(m_end, m_frames, m_documentText));
    m_phase = Phase::Done;
    m_loop.Quit();
}

void CommandRun::Say(const std::string& line) {
    if (m_progressShown) {
        // The progress line has no newline: the cursor goes back to its start and the line is
        // erased, so that no remains of it stand beside the message.
        std::fputs("\r\033[K", m_output.err);
        m_progressShown = false;
    }
    std::fprintf(m_output.err, "%s\n", line.c_str());
    std::fflush(m_output.err);
}

void CommandRun::ShowProgress(const std::string& text) {
    // Erasing first matters when the new text is shorter than the old one, whose tail would
    // otherwise stay visible.
    std::fprintf(m_output.err, "\r\033[K%s", text.c_str());
    std::fflush(m_output.err);
    m_progressShown = true;
}
