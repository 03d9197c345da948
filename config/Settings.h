// The settings record: every setting as config.txt holds it, under the names it is stored by.
// The application object owns the one record; the windows edit it in place, and a run takes a
// typed copy of it (capture/RunSettings.h).
#pragma once

#include <cstdint>
#include <string>

#include "imaging/ImageType.h"

// How a run learns that the target has shown its last layer (m_nStopRule).
constexpr std::int32_t STOP_RULE_TITLE = 0;   // the title stays the same after the next key
constexpr std::int32_t STOP_RULE_PICTURE = 1; // the grabbed rectangle stays the same

// The document a run ends in (m_nDocument); other values mean none.
constexpr std::int32_t DOCUMENT_NONE = 0;
constexpr std::int32_t DOCUMENT_PDF = 1;
constexpr std::int32_t DOCUMENT_SEARCHABLE_PDF = 2;

// The keys a run sends unless the user chose others, as key descriptions (base/Keys.h).
constexpr char kDefaultFirstKey[] = "Home";
constexpr char kDefaultNextKey[] = "Page_Down";

constexpr std::int32_t kDefaultPngLevel = 2;

// The language a searchable document's text is read in.
constexpr char kDefaultOcrLang[] = "eng";

struct CaptureSettings {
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
    // The program's title: the main window's caption at rest. Not stored.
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
    std::int32_t m_nDocument = DOCUMENT_NONE;
    std::string m_sOcrLang = kDefaultOcrLang;
};
