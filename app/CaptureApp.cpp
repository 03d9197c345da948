#include "app/CaptureApp.h"

#include "app/ProfileFile.h"
#include "app/SettingsLocation.h"
#include "base/Keys.h"
#include "capture/CaptureDlg.h"
#include "config/KeySetting.h"
#include "desktop/Desktop.h"
#include "document/Ocr.h"
#include "ui/Ui.h"

namespace {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

constexpr const char* kSettingsFileName = "config.txt";

CCaptureApp theApp;

// Where frames go until the user says otherwise.
std::string DefaultImageBase() {
#ifdef _WIN32
    return "C:\\buffer";
#else
    // A Windows path here would name files "C:\buffer0001.jpg" in the current folder. Without
    // a usable home the frames go to a folder that exists on every system.
    std::string home = Ui().GetUserHomeDirectory();
    if (home.empty() || home.front() != '/') {
        return "/tmp/buffer";
    }
    while (!home.empty() && home.back() == '/') {
        home.pop_back();
    }
    return home + "/buffer";
#endif
}

} // namespace

CCaptureApp& CaptureApp() {
    return theApp;
}

CCaptureApp::CCaptureApp() : CWinApp(nullptr) {
    m_bMin = 0;
    m_sTitle = "Layercopier 0.2.1";
}

bool CCaptureApp::InitInstance() {
    std::string reason;
    ExchangeSettings(true);
    if (m_nW < 1) {
        SetDefaults();
        if (!ExchangeSettings(false, &reason)) {
            ReportSaveFailure(reason);
        }
    }
    {
        CCaptureDlg dlg(*this, m_capabilities, Desktop());
        m_pMainWnd = &dlg;
        dlg.DoModal();
        if (!ExchangeSettings(false, &reason)) {
            ReportSaveFailure(reason);
        }
        m_pMainWnd = nullptr;
    }
    return false;
}

bool CCaptureApp::ExchangeSettings(bool bRead, std::string* error) {
    m_sModulePath = Ui().GetModuleFileName();
    const std::string::size_type separator = m_sModulePath.rfind(kPathSeparator);
    m_sExeDir =
        separator == std::string::npos ? std::string() : m_sModulePath.substr(0, separator + 1);

    const std::string folder = SettingsFolder(m_sExeDir, CurrentSettingsEnvironment(m_sExeDir));
    if (!bRead && folder != m_sExeDir) {
        // An installed program's settings folder may not exist yet; a failure to make it shows
        // as the failed write below. The executable's own folder is never made.
        std::string ignored;
        CreateSettingsFolder(folder, ignored);
    }
    CProfileFile store(SettingsFilePath(), "Main", true);
    if (!bRead) {
        store.BeginWrites(); // one write of the whole file, or none
    }
    bool saved = true;
    // Every key is exchanged even after a failed write; the first reason is the one reported.
    const auto note = [&](bool ok) {
        if (!ok && saved) {
            saved = false;
            if (error != nullptr) {
                *error = store.LastError();
            }
        }
    };
    note(store.Exchange(bRead, &m_nImgType, "m_nImgType"));
    note(store.Exchange(bRead, &m_nJpgQuality, "m_nJpgQuality"));
    note(store.Exchange(bRead, &m_nX, "m_nX"));
    note(store.Exchange(bRead, &m_nY, "m_nY"));
    note(store.Exchange(bRead, &m_nW, "m_nW"));
    note(store.Exchange(bRead, &m_nH, "m_nH"));
    note(store.Exchange(bRead, &m_nPause, "m_nPause"));
    note(store.Exchange(bRead, &m_sImgBase, "m_sImgBase"));
    note(store.Exchange(bRead, &m_nDlgX, "m_nDlgX"));
    note(store.Exchange(bRead, &m_nDlgY, "m_nDlgY"));
    note(store.Exchange(bRead, &m_bMin, "m_bMin"));
    note(store.ExchangeOptional(bRead, &m_nStopRule, "m_nStopRule", STOP_RULE_TITLE));
    note(store.ExchangeOptional(bRead, &m_sFirstKey, "m_sFirstKey", kDefaultFirstKey));
    note(store.ExchangeOptional(bRead, &m_sNextKey, "m_sNextKey", kDefaultNextKey));
    note(store.ExchangeOptional(bRead, &m_nMaxFrames, "m_nMaxFrames", 0));
    note(store.ExchangeOptional(bRead, &m_bAutoPause, "m_bAutoPause", 0));
    note(store.ExchangeOptional(bRead, &m_bRunLog, "m_bRunLog", 0));
    note(store.ExchangeOptional(bRead, &m_nPngLevel, "m_nPngLevel", kDefaultPngLevel));
    note(store.ExchangeOptional(bRead, &m_nDocument, "m_nDocument", 0));
    note(store.ExchangeOptional(bRead, &m_sOcrLang, "m_sOcrLang", kDefaultOcrLang));
    if (bRead) {
        ReplaceUnknownKeys();
    } else {
        note(store.CommitWrites());
    }
    return saved;
}

void CCaptureApp::ReplaceUnknownKeys() {
    m_sFirstKey = MeansNoKey(m_sFirstKey)
                      ? ""
                      : StoredKeySetting(m_sFirstKey, m_capabilities).value_or(kDefaultFirstKey);
    m_sNextKey = StoredKeySetting(m_sNextKey, m_capabilities).value_or(kDefaultNextKey);
    // The language names a data file: anything but names joined by '+' is not let through.
    if (!IsValidOcrLanguage(m_sOcrLang)) {
        m_sOcrLang = kDefaultOcrLang;
    }
}

void CCaptureApp::SetDefaults() {
    m_nImgType = IMAGE_TYPE_JPG;
    m_nJpgQuality = 100;
    m_nX = 6;
    m_nY = 46;
    m_nW = 384;
    m_nH = 288;
    m_nPause = 500;
    m_sImgBase = DefaultImageBase();
    m_nDlgX = 300;
    m_nDlgY = 0;
    m_bMin = 0;
    m_nStopRule = STOP_RULE_TITLE;
    m_sFirstKey = kDefaultFirstKey;
    m_sNextKey = kDefaultNextKey;
    m_nMaxFrames = 0;
    m_bAutoPause = 0;
    m_bRunLog = 0;
    m_nPngLevel = kDefaultPngLevel;
    m_nDocument = 0;
    m_sOcrLang = kDefaultOcrLang;
}

std::string CCaptureApp::SettingsFilePath() const {
    return SettingsFolder(m_sExeDir, CurrentSettingsEnvironment(m_sExeDir)) + kSettingsFileName;
}

void CCaptureApp::ReportSaveFailure(const std::string& reason) {
    AfxMessageBox("The settings could not be saved to " + SettingsFilePath() + ":\n" + reason,
                  MessageBoxIcon::Error);
}
