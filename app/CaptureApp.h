// CCaptureApp: the application object. It owns the settings record that every window reads
// and writes in place, loads it at start-up, runs the main window and saves it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Types.h"
#include "imaging/ImageType.h"
#include "ui/WinApp.h"

// How a run learns that the target has shown its last layer (m_nStopRule).
constexpr std::int32_t STOP_RULE_TITLE = 0;   // the title stays the same after the next key
constexpr std::int32_t STOP_RULE_PICTURE = 1; // the grabbed rectangle stays the same

// The keys a run sends unless the user chose others, as key descriptions (base/Keys.h).
constexpr char kDefaultFirstKey[] = "Home";
constexpr char kDefaultNextKey[] = "Page_Down";

constexpr std::int32_t kDefaultPngLevel = 2;

// The document a run ends in (m_nDocument; document/DocumentJob.h: DOCUMENT_NONE, _PDF,
// _SEARCHABLE_PDF) and the language its text is read in.
constexpr char kDefaultOcrLang[] = "eng";

class CCaptureApp : public CWinApp {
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
    // The chords a run sends, from m_sFirstKey (none when empty) and m_sNextKey; a description
    // that does not read gives the default keys.
    KeySequence FirstKey() const;
    KeySequence NextKey() const;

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

    // Settings beyond the first eleven: missing keys read as these defaults, and a save writes
    // them only when they differ from it or are already in the file.
    std::int32_t m_nStopRule = STOP_RULE_TITLE;
    // Key descriptions in their stored form; "" for no first key ("none" in the file reads as "").
    std::string m_sFirstKey = kDefaultFirstKey;
    std::string m_sNextKey = kDefaultNextKey;
    std::int32_t m_nMaxFrames = 0; // 0 or less: no limit
    std::int32_t m_bAutoPause = 0;
    std::int32_t m_bRunLog = 0; // a log of each run beside its frames (<m_sImgBase>.log)
    // PNG's compression effort: 1 fast, 2 default, 3 small (others taken as the nearest).
    std::int32_t m_nPngLevel = kDefaultPngLevel;
    std::int32_t m_nDocument = 0; // 0 none, 1 PDF, 2 searchable PDF; others: none
    std::string m_sOcrLang = kDefaultOcrLang;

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
