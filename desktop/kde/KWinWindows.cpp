/*
 * Turns the script's JSON text into window records, front window first, and gives either the whole
 * list or nothing: a single entry without a string id discards the report.
 */
#include "desktop/kde/KWinWindows.h"

#include <nlohmann/json.hpp>

#include <cmath>

std::optional<std::vector<KWinWindow>> ParseKWinWindows(const std::string& json) {
    // The false turns parse exceptions off: bad text becomes a discarded value, which is_object()
    // then rejects.
    const nlohmann::json report = nlohmann::json::parse(json, nullptr, false);
    if (!report.is_object() || !report.contains("windows") || !report["windows"].is_array()) {
        return std::nullopt;
    }
    const std::string active = report.value("active", std::string());
    std::vector<KWinWindow> windows;
    // The script lists them bottom first, as KWin stacks them.
    for (auto it = report["windows"].rbegin(); it != report["windows"].rend(); ++it) {
        const nlohmann::json& item = *it;
        if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) {
            return std::nullopt;
        }
        KWinWindow window;
        window.uuid = item["id"].get<std::string>();
        window.caption = item.value("caption", std::string());
        // Geometry comes as numbers that may carry fractions (KWin 5.27 keeps QRectF).
        const auto whole = [&item](const char* key) {
            // Rounds to the nearest whole number, halves away from zero: 99.5 becomes 100; a
            // missing key reads as 0.
            return static_cast<int>(std::lround(item.value(key, 0.0)));
        };
        window.x = whole("x");
        window.y = whole("y");
        window.width = whole("w");
        window.height = whole("h");
        window.pid = item.value("pid", 0);
        window.x11Window = item.value("x11", std::uint64_t{0});
        window.ordinary = item.value("ordinary", false);
        // An empty active id means that no window is active, so it must not match an entry whose
        // id is empty too.
        window.active = !active.empty() && window.uuid == active;
        windows.push_back(std::move(window));
    }
    return windows;
}
