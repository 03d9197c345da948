// CCaptureApp: the application object. It owns the settings record that every window reads
// and writes in place, loads it at start-up, runs the main window and saves it again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinApp.h"

constexpr std::int32_t IMAGE_TYPE_BMP = 1;
constexpr std::int32_t IMAGE_TYPE_JPG = 2;
constexpr std::int32_t IMAGE_TYPE_PNG = 3;

class CCaptureApp : public CWinApp {
public:
    CCaptureApp();

    bool InitInstance() override;

    // Loads (bRead) or saves the eleven settings through config.txt beside the executable.
    // A save reports whether the file was written, with the system's reason when it was not.
    bool ExchangeSettings(bool bRead, std::string* error = nullptr);
    void SetDefaults();
    // config.txt in m_sExeDir, as the last load or save found it.
    std::string SettingsFilePath() const;

    std::string m_sModulePath;
    std::string m_sExeDir;
    std::int32_t m_nImgType = 0;
    std::int32_t m_nJpgQuality = 0;
    std::int32_t m_nX = 0;
    std::int32_t m_nY = 0;
    std::int32_t m_nW = 0;
    std::int32_t m_nH = 0;
    std::int32_t m_nPause = 0;
    std::int32_t m_nDlgX = 0;
    std::int32_t m_nDlgY = 0;
    std::int32_t m_bMin = 0;
    std::string m_sImgBase;
    std::string m_sTitle;

private:
    // A save that failed is told to the user, naming the file and the system's reason.
    void ReportSaveFailure(const std::string& reason);
};

// The one application object.
CCaptureApp& CaptureApp();
