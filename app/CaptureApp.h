// CCaptureApp: the application object. It owns the settings record (config/Settings.h) that
// the windows edit in place, loads it at start-up, runs the main window and saves it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Capabilities.h"
#include "base/Types.h"
#include "config/Settings.h"
#include "ui/WinApp.h"

class CCaptureApp : public CWinApp, public CaptureSettings {
public:
    CCaptureApp();

    bool InitInstance() override;

    // Loads (bRead) or saves the settings through config.txt (beside the executable, or
    // in the user's configuration folder for an installed program: app/SettingsLocation.h).
    // A save reports whether the file was written, with the system's reason when it was not.
    bool ExchangeSettings(bool bRead, std::string* error = nullptr);
    void SetDefaults();
    // config.txt for m_sExeDir, as the last load or save found it.
    std::string SettingsFilePath() const;

    std::string m_sModulePath;
    std::string m_sExeDir;
    // What this build and desktop can do, as the entry found it before InitInstance.
    Capabilities m_capabilities;

private:
    // Key descriptions that no run could send, and an OCR language that is not one, are
    // replaced by the defaults as they are read; the other keys take their stored form, so that
    // the next save writes them so.
    void ReplaceUnknownKeys();
    // A save that failed is told to the user, naming the file and the system's reason.
    void ReportSaveFailure(const std::string& reason);
};

// The one application object.
CCaptureApp& CaptureApp();
