// What one run is made from: the settings record read once into typed values, so that nothing
// in the run decodes a number or parses a key description again.
#pragma once

#include <cstdint>
#include <string>

#include "base/Types.h"
#include "config/Settings.h"
#include "imaging/ImageType.h"

enum class StopRule { Title, Picture };
enum class DocumentKind { None, Pdf, SearchablePdf };

struct RunSettings {
    // The rectangle, from the target's outer top-left corner.
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::string imageBase;
    ImageType imageType = ImageType::Jpeg;
    int jpegQuality = 100;
    int pngLevel = kDefaultPngLevel;
    int pauseMs = 500;
    bool autoPause = false;
    StopRule stopRule = StopRule::Title;
    KeySequence firstKey; // empty: the target is captured from the layer it shows
    KeySequence nextKey;
    int maxFrames = 0; // 0 or less: no limit
    bool runLog = false;
    DocumentKind document = DocumentKind::None;
    std::string ocrLang = kDefaultOcrLang;
    // The program's title: the run log's first line, and a title no target of ours bears.
    std::string programTitle;
};

// The record's settings as a run reads them. A key description that does not read gives the
// default keys; codes out of range give what the program has always taken them for.
RunSettings RunSettingsOf(const CaptureSettings& record);
