/*
 * Reads the settings record into the typed values of a RunSettings. An unknown document code gives
 * no document, a stop rule other than the picture's gives the title rule, and a nonzero flag is
 * true. Numbers such as the rectangle and the pause are copied as they stand.
 */
#include "capture/RunSettings.h"

#include "base/Keys.h"
#include "config/KeySetting.h"

namespace {
// The loader and the dialog let through only keys this system can send.
KeySequence KeysOf(const std::string& setting, const char* fallback) {
    KeySequence keys;
    std::string error;
    if (!ParseKeys(setting, keys, error)) {
        // The first parse's error is dropped and this one's result is not looked at, so fallback
        // must be a description ParseKeys accepts.
        ParseKeys(fallback, keys, error);
    }
    return keys;
}

DocumentKind DocumentKindOf(std::int32_t code) {
    switch (code) {
    case DOCUMENT_PDF:
        return DocumentKind::Pdf;
    case DOCUMENT_SEARCHABLE_PDF:
        return DocumentKind::SearchablePdf;
    default:
        return DocumentKind::None;
    }
}
} // namespace

RunSettings RunSettingsOf(const CaptureSettings& record) {
    RunSettings run;
    run.x = record.m_nX;
    run.y = record.m_nY;
    run.w = record.m_nW;
    run.h = record.m_nH;
    run.imageBase = record.m_sImgBase;
    run.imageType = ImageTypeOf(record.m_nImgType);
    run.jpegQuality = record.m_nJpgQuality;
    run.pngLevel = record.m_nPngLevel;
    run.pauseMs = record.m_nPause;
    run.autoPause = record.m_bAutoPause != 0;
    run.stopRule = record.m_nStopRule == STOP_RULE_PICTURE ? StopRule::Picture : StopRule::Title;
    // Asked before KeysOf, which would replace a description that does not parse with the default
    // key, where the user wanted none pressed.
    run.firstKey = MeansNoKey(record.m_sFirstKey) ? KeySequence{}
                                                  : KeysOf(record.m_sFirstKey, kDefaultFirstKey);
    run.nextKey = KeysOf(record.m_sNextKey, kDefaultNextKey);
    run.maxFrames = record.m_nMaxFrames;
    run.runLog = record.m_bRunLog != 0;
    run.document = DocumentKindOf(record.m_nDocument);
    run.ocrLang = record.m_sOcrLang;
    run.programTitle = record.m_sTitle;
    return run;
}
