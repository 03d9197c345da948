/*
 * Holds the JavaScript that KWin runs and fills in where it should report. KWinScriptText replaces
 * the four @...@ marks with the bus name passed in and the constants for path, interface and
 * method. Once loaded, the script sends the window list as JSON right away and again on the
 * changes it watches: windows added, removed, activated, renamed or moved.
 */
#include "desktop/kde/KWinScript.h"

namespace {
// KWin 5.27's scripting API: workspace.stackingOrder (bottom first), clientAdded, clientRemoved,
// clientActivated, and each client's captionChanged and frameGeometryChanged. Every report is
// the whole list: a lost or reordered call cannot leave us with a stale window.
constexpr char kScript[] = R"js(
(function () {
    var service = "@SERVICE@";
    function describe(c) {
        var g = c.frameGeometry;
        return {
            id: String(c.internalId),
            caption: String(c.caption),
            x: g.x, y: g.y, w: g.width, h: g.height,
            pid: c.pid || 0,
            x11: c.windowId || 0,
            ordinary: !!(c.normalWindow || c.dialog)
        };
    }
    function report() {
        var order = workspace.stackingOrder || workspace.clientList();
        var windows = [];
        for (var i = 0; i < order.length; ++i) {
            windows.push(describe(order[i]));
        }
        var active = workspace.activeClient;
        callDBus(service, "@PATH@", "@INTERFACE@", "@METHOD@",
                 JSON.stringify({active: active ? String(active.internalId) : "",
                                 windows: windows}));
    }
    function watch(c) {
        c.captionChanged.connect(report);
        c.frameGeometryChanged.connect(report);
    }
    workspace.clientList().forEach(watch);
    workspace.clientAdded.connect(function (c) { watch(c); report(); });
    workspace.clientRemoved.connect(report);
    workspace.clientActivated.connect(report);
    report();
})();
)js";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contained the mark itself
    // would not loop forever. `from` must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}
} // namespace

std::string KWinScriptText(const std::string& service) {
    std::string text = kScript;
    // The value lands between double quotes in the script without escaping, so it must hold no
    // quote or backslash; D-Bus names have neither.
    ReplaceAll(text, "@SERVICE@", service);
    ReplaceAll(text, "@PATH@", kKWinReportPath);
    ReplaceAll(text, "@INTERFACE@", kKWinReportInterface);
    ReplaceAll(text, "@METHOD@", kKWinReportMethod);
    return text;
}
