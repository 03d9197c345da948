// A window title as the program passes text on, UTF-8, from WM_NAME in whatever type the window
// gave it: UTF8_STRING as it is, STRING as ISO Latin-1 (the ICCCM's meaning), COMPOUND_TEXT
// through Xlib's converters. Many programs label UTF-8 bytes STRING: STRING that reads as UTF-8
// is taken as such.
#pragma once

#include <X11/Xlib.h>

#include <string>

std::string TitleToUtf8(Display* display, const std::string& bytes, Atom type);
