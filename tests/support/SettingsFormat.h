// The frame format that the application's settings record names, as the tests that grab
// through GrabWindowRegion set it up.
#pragma once

#include "app/CaptureApp.h"
#include "imaging/GrabWindowRegion.h"

inline FrameFormat SettingsFormat() {
    const CCaptureApp& app = CaptureApp();
    return {ImageTypeOf(app.m_nImgType), app.m_nJpgQuality, app.m_nPngLevel};
}
