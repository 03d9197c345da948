// A window icon made from one of our pictures (32-bit colour with its alpha, and the matching
// mask for displays that draw without alpha).
#pragma once

#include "ui/win32/Win32UiApi.h"

#include "base/win32/Win32Handles.h"
#include "ui/Icon.h"

IconHandle CreateIconFromImage(const IconImage& image);
