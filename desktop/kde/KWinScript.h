// The script KWin runs for us: it reports every window (id, title, frame, owner, kind) and the
// active one to our bus name whenever one of them changes, so that the desktop face answers
// from what KWin last said.
#pragma once

#include <string>

// The object and interface on our bus name that the script calls, with one string argument:
// the report that ParseKWinWindows reads.
constexpr char kKWinReportPath[] = "/org/layercopier/KWinReport";
constexpr char kKWinReportInterface[] = "org.layercopier.KWinReport";
constexpr char kKWinReportMethod[] = "Windows";

// The script's text, reporting to the bus name `service`.
std::string KWinScriptText(const std::string& service);
