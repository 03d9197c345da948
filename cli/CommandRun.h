// `layercopier run`: one capture run driven from a terminal or a script instead of the main
// window. It finds the target as the options say, drives the same CaptureRun on the command
// loop, writes each frame's path to standard output and the progress to standard error, makes
// the document, and answers with the exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "capture/CaptureRun.h"
#include "capture/RunHost.h"
#include "cli/CommandLoop.h"
#include "cli/RunOptions.h"
#include "config/Settings.h"
#include "desktop/Desktop.h"
#include "document/DocumentJob.h"

struct CommandOutput {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool terminal = false; // standard error is a terminal: the progress is one line
};

class CommandRun : private IRunHost {
public:
    // settings: the record as the options made it.
    CommandRun(const CaptureSettings& settings, IDesktop& desktop, CommandLoop& loop,
               const CommandOutput& output);
    ~CommandRun() override;
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    // The whole run; the exit status (cli/CommandLine.h).
    int Execute(const RunOptions& options);

private:
    enum class Phase { WaitingForClick, Running, Document, Done };

    // The target by --window or --title; false with the message written.
    bool FindTarget(const RunOptions& options, WindowId& target);
    void PollForClick();
    void StartRun(WindowId target, bool activate);
    void PollDocument();
    void OnTimer(unsigned id);
    void OnInterrupt();
    void Finish();
    // A line on standard error, after the progress line it replaces on a terminal.
    void Say(const std::string& line);
    void ShowProgress(const std::string& text);

    // IRunHost
    void StartTimer(unsigned id, int periodMs) override { m_loop.StartTimer(id, periodMs); }
    void StopTimer(unsigned id) override { m_loop.StopTimer(id); }
    std::int64_t NowMs() override { return CommandLoop::NowMs(); }
    void ShowCaption(const std::string& text) override { (void)text; }
    void ShowStartLabel(const std::string& label) override { (void)label; }
    void FrameSaved(const SavedFrame& frame) override;
    void RunEnded(const RunEnd& end, const SavedFrames& frames) override;
    void ShowMessage(const std::string& text) override;

    const CaptureSettings m_settings;
    IDesktop& m_desktop;
    CommandLoop& m_loop;
    const CommandOutput m_output;

    Phase m_phase = Phase::WaitingForClick;
    WindowId m_foregroundAtStart = kNoWindow;
    std::unique_ptr<CaptureRun> m_run;
    std::int64_t m_runStartMs = 0;
    RunEnd m_end;
    std::size_t m_frames = 0;
    std::unique_ptr<DocumentJob> m_document;
    std::string m_documentText = "none"; // what the end line says of the document
    bool m_documentFailed = false;
    bool m_interrupted = false;
    bool m_progressShown = false; // a progress line is on the terminal, without its newline
};
