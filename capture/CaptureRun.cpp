#include "capture/CaptureRun.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/Keys.h"
#include "base/NativeFile.h"
#include "base/TextToUtf8.h"
#include "capture/RunLogHeader.h"
#include "capture/TimerIds.h"
#include "imaging/FrameFile.h"
#include "imaging/FrameNaming.h"

namespace {
constexpr int kFirstStepDelayMs = 500;

const char kLabelStart[] = "Start!";
const char kLabelWorking[] = "working...";

const char kCheckThePath[] = "\n\nCheck the target path in Cfg: its folder must exist and be "
                             "writable. Then press Start! again.";

// A file's reason is the system's own: the user is told what to do about it.
std::string SaveFailureText(const std::string& fileName, const std::string& reason) {
    return "The frame could not be saved:\n" + fileName + "\n\n" + reason + kCheckThePath;
}
std::string LogFailureText(const std::string& path, const std::string& reason) {
    return "The run log could not be written:\n" + path + "\n\n" + reason + kCheckThePath;
}

bool TargetGone(const std::string& reason) {
    return reason.find(kTargetGoneError) != std::string::npos;
}
} // namespace

CaptureRun::CaptureRun(const RunSettings& settings, IDesktop& desktop, IRunHost& host,
                       WindowId target, const std::string& targetTitle,
                       const std::string& lastTitle)
    : m_sCurTitle(targetTitle), m_sLastTitle(lastTitle), m_pTarget(target), m_settings(settings),
      m_desktop(desktop), m_host(host), m_shownCaption(lastTitle), m_autoPause(host, desktop) {
    // Where the desktop tells no titles, only the picture can say that the last layer came.
    if (!m_desktop.KnowsTitles()) {
        m_settings.stopRule = StopRule::Picture;
    }
}

CaptureRun::~CaptureRun() {
    if (m_bRunning) {
        Stop();
    }
}

void CaptureRun::Begin() {
    // The target's own pixels are kept from now on, so that the first grab finds them drawn.
    m_desktop.PrepareGrabs(m_pTarget);
    m_bRunning = true;
    m_runStartMs = m_host.NowMs();
    m_host.ShowStartLabel(kLabelWorking);
    if (m_settings.runLog) {
        const std::string path = RunLogPath(m_settings.imageBase);
        std::string reason;
        if (!m_log.Begin(path, RunLogHeader(m_settings, m_sCurTitle, m_desktop.KnowsTitles()),
                         reason)) {
            Fail({EndReason::SaveFailed, reason}, "save failed: " + path,
                 LogFailureText(path, reason));
            return End();
        }
    }
    // Without a first key the target is captured from the layer it shows.
    const bool waitForLayer = !m_settings.firstKey.empty() && m_settings.autoPause;
    const WatchArea area{m_settings.x, m_settings.y, m_settings.w, m_settings.h};
    if (waitForLayer) {
        // What the target shows before the key, which the first layer must differ from.
        ScreenBitmap before;
        std::string why;
        if (GrabFrame(m_desktop, "", m_pTarget, area.x, area.y, area.w, area.h, before, why) &&
            !KeepPicture(m_lastPicture, before)) {
            return End();
        }
    }
    if (!SendKeys(m_settings.firstKey)) {
        return End();
    }
    if (!waitForLayer) {
        m_host.StartTimer(TIMER_STEP, kFirstStepDelayMs);
        return;
    }
    // As after a next key, with the fixed first delay as the shortest wait.
    m_host.StartTimer(TIMER_STEP, std::max(kFirstStepDelayMs, m_settings.pauseMs));
    m_autoPause.Begin(m_pTarget, area, m_sCurTitle, m_lastPicture,
                      m_settings.stopRule == StopRule::Picture, kFirstStepDelayMs);
}

bool CaptureRun::OnTimer(unsigned id) {
    if (id == TIMER_STEP) {
        m_autoPause.Stop();
        Step();
    } else if (AutoPauseWait::IsWaitTimer(id)) {
        if (m_autoPause.OnTimer(id)) {
            Step();
        }
    } else {
        return false;
    }
    return true;
}

void CaptureRun::Stop() {
    Finish(EndReason::Stopped);
    End();
}

void CaptureRun::Step() {
    m_host.StopTimer(TIMER_STEP);
    if (m_bRunning && !TakeStep()) {
        End();
    }
}

bool CaptureRun::TakeStep() {
    ++m_nCounter;
    m_sCurTitle = m_desktop.GetWindowText(m_pTarget);
    const std::string fileName =
        MakeFrameFileName(m_settings.imageBase, m_nCounter, static_cast<int>(m_settings.imageType));
    StepFacts facts = FactsBefore(m_sCurTitle);
    if (!StepNeedsGrab(facts)) {
        return EndUngrabbed(facts, fileName, "");
    }
    facts.grabbed = false;
    StepDecision decision;
    ScreenBitmap frame;
    bool looked = true;
    std::string reason;
    const int written = GrabWindowRegion(
        m_desktop, fileName.c_str(), m_pTarget, m_settings.x, m_settings.y, m_settings.w,
        m_settings.h, Format(), reason, [&](const ScreenBitmap& grabbed) {
            frame = grabbed;
            looked = Look(frame, fileName, facts, decision);
            return looked &&
                   (decision.action == StepAction::Save || decision.action == StepAction::Defer);
        });
    if (!looked) {
        return false;
    }
    if (!facts.grabbed) {
        return EndUngrabbed(facts, fileName, reason);
    }
    if (decision.action == StepAction::End) {
        return Finish(decision.reason);
    }
    if (decision.action == StepAction::Hold) {
        return NextLayer(m_sCurTitle);
    }
    if (written == 0) {
        return Fail({EndReason::SaveFailed, reason}, "save failed: " + fileName,
                    SaveFailureText(fileName, reason));
    }
    if (decision.action == StepAction::Defer) {
        return KeepBack(frame, fileName);
    }
    return Saved(frame, decision, fileName);
}

StepFacts CaptureRun::FactsBefore(const std::string& title) const {
    StepFacts facts;
    facts.frame = m_nCounter;
    facts.maxFrames = m_settings.maxFrames;
    facts.byPicture = m_settings.stopRule == StopRule::Picture;
    facts.titleStayed = m_sLastTitle == title;
    facts.ownTitle = IsOwnTitle(title);
    facts.holding = m_held.Holding();
    return facts;
}

bool CaptureRun::Look(const ScreenBitmap& frame, const std::string& fileName, StepFacts& facts,
                      StepDecision& decision) {
    facts.grabbed = true;
    int released = 0;
    if (!NoteScreenGrab()) {
        return false;
    }
    if (!frame.Empty()) {
        const bool later = m_nCounter > 1;
        // The previous frame is needed by the picture rule and the auto pause only. It becomes
        // this frame in the same pass that compares them: only rows that differ are copied.
        if (facts.byPicture || m_settings.autoPause) {
            bool showedIt = false;
            if (!m_lastPicture.Update(frame, showedIt)) {
                return FailOutOfMemory();
            }
            facts.showsLast = facts.byPicture && later && showedIt;
        }
        if (ComparesCycles(facts)) {
            const RepeatCycle::Step step = m_cycle.Add(
                {TitleHash(m_sCurTitle.data(), m_sCurTitle.size()), PictureHash::Of(frame)});
            facts.repeatsFirst = step.keptBack;
            facts.cameRound = step.cameRound;
            released = step.released;
        } else {
            facts.showsFirst = later && m_sCurTitle == m_sFirstTitle && m_firstPicture.Shows(frame);
            facts.showsSecond =
                facts.holding && m_sCurTitle == m_sSecondTitle && m_secondPicture.Shows(frame);
        }
    }
    decision = DecideStep(facts);
    // Frames kept back for a repeat that has broken are pages, and come before this one.
    if (decision.action == StepAction::Save || decision.action == StepAction::Defer) {
        const std::size_t count = decision.action == StepAction::Save
                                      ? m_keptBack.size()
                                      : static_cast<std::size_t>(released);
        if (!ReleaseKeptBack(count)) {
            return false;
        }
    }
    // The frame kept back was a page like the first, not a wrap: it takes its place.
    if (decision.saveHeld && !WriteHeld()) {
        return false;
    }
    if (decision.action == StepAction::Hold &&
        !m_held.Hold(frame, m_nCounter, fileName, m_sCurTitle)) {
        return Fail({EndReason::OutOfMemory, "no memory to keep a frame back"}, "out of memory",
                    "There is not enough memory to keep a frame back, so the run has stopped. "
                    "The frames saved so far are kept.");
    }
    return true;
}

// Frames 1 and 2 under one title: the titles cannot tell a page like the first from the target
// come round, so a wrap must show the whole first cycle again. Frames 1 and 2 are marked under
// the picture rule until their titles are known (the title rule ends a run when they agree).
bool CaptureRun::ComparesCycles(const StepFacts& facts) const {
    return facts.byPicture && (m_nCounter <= 2 || m_sFirstTitle == m_sSecondTitle);
}

// A frame that may repeat the first ones is on disk but not yet counted: a wrap removes it.
bool CaptureRun::KeepBack(const ScreenBitmap& frame, const std::string& fileName) {
    try {
        m_keptBack.push_back({m_nCounter, fileName, m_sCurTitle, m_host.NowMs() - m_runStartMs,
                              m_settings.imageType, frame.width, frame.height});
    } catch (const std::bad_alloc&) {
        return FailOutOfMemory();
    }
    Show("saved: " + fileName);
    return NextLayer(m_sCurTitle);
}

// The oldest frames kept back are counted as frames, in order.
bool CaptureRun::ReleaseKeptBack(std::size_t count) {
    for (; count > 0 && !m_keptBack.empty(); --count) {
        const SavedFrame frame = m_keptBack.front();
        m_keptBack.pop_front();
        if (!RecordFrame(frame)) {
            return false;
        }
    }
    return true;
}

bool CaptureRun::EndUngrabbed(const StepFacts& facts, const std::string& fileName,
                              const std::string& reason) {
    const StepDecision decision = DecideStep(facts);
    if (decision.saveHeld && !WriteHeld()) {
        return false;
    }
    if (decision.reason != EndReason::SaveFailed) {
        return Finish(decision.reason);
    }
    // Nothing is announced as saved and no further key moves the target past the layer that is
    // missing. A grab's reason says what to do.
    const bool gone = TargetGone(reason);
    return Fail({gone ? EndReason::TargetClosed : EndReason::SaveFailed, gone ? "" : reason},
                "save failed: " + fileName,
                "The frame could not be saved:\n" + fileName + "\n\n" + reason);
}

bool CaptureRun::Saved(const ScreenBitmap& frame, const StepDecision& decision,
                       const std::string& fileName) {
    if (!RecordFrame({m_nCounter, fileName, m_sCurTitle, m_host.NowMs() - m_runStartMs,
                      m_settings.imageType, frame.width, frame.height})) {
        return false;
    }
    if (m_nCounter == 1) {
        m_sFirstTitle = m_sCurTitle;
        if (!KeepPicture(m_firstPicture, frame)) {
            return false;
        }
    } else if (m_nCounter == 2) {
        m_sSecondTitle = m_sCurTitle;
        if (!KeepPicture(m_secondPicture, frame)) {
            return false;
        }
    }
    // The frame cap: this frame is the last one, and no key moves the target past it.
    if (decision.lastFrame) {
        return Finish(decision.reason);
    }
    Show("saved: " + fileName);
    return NextLayer(m_sCurTitle);
}

bool CaptureRun::NextLayer(const std::string& title) {
    if (!SendKeys(m_settings.nextKey)) {
        return false;
    }
    m_sLastTitle = title;
    m_host.StartTimer(TIMER_STEP, m_settings.pauseMs);
    if (m_settings.autoPause) {
        m_autoPause.Begin(m_pTarget, {m_settings.x, m_settings.y, m_settings.w, m_settings.h},
                          m_sLastTitle, m_lastPicture, m_settings.stopRule == StopRule::Picture);
    }
    return true;
}

// A key that does not arrive would look, one step later, like a target whose title stopped
// changing: the run would end as if complete, with layers missing. It ends here instead. A
// sequence goes chord by chord, and the caption names the chord that failed.
bool CaptureRun::SendKeys(const KeySequence& keys) {
    std::size_t failed = 0;
    std::string reason;
    if (m_desktop.PostKeys(m_pTarget, keys, failed, reason)) {
        return true;
    }
    const std::string name = failed < keys.size() ? DescribeChord(keys[failed]) : "";
    const bool gone = TargetGone(reason);
    return Fail(
        {gone ? EndReason::TargetClosed : EndReason::KeyFailed, gone ? "" : name + ": " + reason},
        "key failed: " + name,
        "The key " + name + " could not be sent to the target window, so the run has stopped.\n\n" +
            reason);
}

bool CaptureRun::WriteHeld() {
    const HeldFrame held = std::move(m_held);
    std::string reason;
    if (SaveFrame(held.FileName().c_str(), held.Bitmap(), Format(), reason) == 0) {
        return Fail({EndReason::SaveFailed, reason}, "save failed: " + held.FileName(),
                    SaveFailureText(held.FileName(), reason));
    }
    return RecordFrame({held.Number(), held.FileName(), held.Title(), m_host.NowMs() - m_runStartMs,
                        m_settings.imageType, held.Bitmap().width, held.Bitmap().height});
}

// A frame is on disk: counted and logged.
bool CaptureRun::RecordFrame(const SavedFrame& frame) {
    m_savedFrames.push_back(frame);
    m_host.FrameSaved(frame);
    if (!m_log.Open()) {
        return true;
    }
    SavedFrame line = m_savedFrames.back();
    line.fileName = TextToUtf8(line.fileName); // titles are read as UTF-8 already
    std::string reason;
    return m_log.Frame(line, reason) || FailLog(reason);
}

// Kept in the memory of the frames before: a fresh copy at every frame would cost its page faults
// again. An empty picture equals none: the run could never find its end.
bool CaptureRun::KeepPicture(FramePicture& picture, const ScreenBitmap& frame) {
    return picture.Assign(frame) || FailOutOfMemory();
}

bool CaptureRun::FailOutOfMemory() {
    return Fail({EndReason::OutOfMemory, "no memory to compare frames"}, "out of memory",
                "There is not enough memory to compare the target's frames, so the run has "
                "stopped. The frames saved so far are kept.");
}

// Where the backend had to read the screen instead of the target's own pixels (covered parts
// then show what covers them), the log says so once per run.
bool CaptureRun::NoteScreenGrab() {
    if (m_bScreenGrabNoted || !m_log.Open()) {
        return true;
    }
    const std::string why = m_desktop.ScreenGrabReason();
    if (why.empty()) {
        return true;
    }
    m_bScreenGrabNoted = true;
    std::string reason;
    return m_log.Note("frames are read from the screen: " + TextToUtf8(why), reason) ||
           FailLog(reason);
}

// The program's title, which the main window shows at rest, and the caption it shows now, which
// the title rule's first step compares with. "Config" is left out: real windows bear that name,
// and our own dialog is never taken as the target (IsOwnWindow).
bool CaptureRun::IsOwnTitle(const std::string& title) const {
    return title == m_settings.programTitle || title == m_shownCaption;
}

FrameFormat CaptureRun::Format() {
    return {m_settings.imageType, m_settings.jpegQuality, m_settings.pngLevel, &m_pngMemory};
}

// Captions are made of the run's words and file names, which are in the system's code page.
void CaptureRun::Show(const std::string& caption) {
    m_shownCaption = TextToUtf8(caption);
    m_host.ShowCaption(m_shownCaption);
}

// A failure outweighs an end by the run's own rule (a frame held back that cannot be saved
// after the title stayed); the first failure outweighs the later ones.
bool CaptureRun::Fail(const RunEnd& end, const std::string& caption, const std::string& message) {
    if (!m_ending || (m_ending->message.empty() && !message.empty())) {
        m_ending = Ending{end, caption, message};
    }
    return false;
}

bool CaptureRun::Finish(EndReason reason) {
    return Fail({reason, {}}, {}, {});
}

bool CaptureRun::FailLog(const std::string& reason) {
    return Fail({EndReason::SaveFailed, reason}, "save failed: " + m_log.Path(),
                LogFailureText(m_log.Path(), reason));
}

// Whatever ended the run: a frame still held back is saved, the timers stop, the log gets its
// last line with the first reason, the grabs are let go, the caption and Start tell the user,
// the frames go on to what follows the run, and at most one message says what failed.
void CaptureRun::End() {
    if (!m_bRunning) {
        return;
    }
    m_bRunning = false;
    m_host.StopTimer(TIMER_STEP);
    m_autoPause.End();
    // A frame kept back is lost only when the target has wrapped: it is frame 1 again.
    if (m_held.Holding() && m_ending && m_ending->end.reason != EndReason::Wrapped) {
        WriteHeld();
    }
    m_held.Release();
    // Frames kept back are the target come round when it wrapped, and pages otherwise.
    if (m_ending && m_ending->end.reason == EndReason::Wrapped) {
        for (const SavedFrame& frame : m_keptBack) {
            native_file::Remove(frame.fileName);
        }
        m_keptBack.clear();
    } else {
        ReleaseKeptBack(m_keptBack.size());
    }
    m_cycle = RepeatCycle{};
    // The run's memory goes with it: an idle tool holds no frame.
    m_pngMemory = PngStreamMemory{};
    m_lastPicture = FramePicture{};
    m_firstPicture = FramePicture{};
    m_secondPicture = FramePicture{};
    if (m_log.Open()) {
        RunEnd line = m_ending.value_or(Ending{}).end;
        line.detail = TextToUtf8(line.detail);
        std::string reason;
        if (!m_log.End(line, reason)) {
            FailLog(reason);
        }
    }
    m_desktop.ReleaseGrabs(m_pTarget);
    const Ending ending = m_ending.value_or(Ending{});
    Show(ending.caption.empty() ? m_settings.programTitle : ending.caption);
    m_host.ShowStartLabel(kLabelStart);
    m_host.RunEnded(ending.end, m_savedFrames);
    if (!ending.message.empty()) {
        m_host.ShowMessage(ending.message);
    }
}
