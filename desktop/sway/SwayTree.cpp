#include "desktop/sway/SwayTree.h"

#include <nlohmann/json.hpp>

namespace {
using nlohmann::json;

SwayRect RectOf(const json& node, const char* key) {
    SwayRect rect;
    const auto found = node.find(key);
    if (found != node.end() && found->is_object()) {
        rect.x = found->value("x", 0);
        rect.y = found->value("y", 0);
        rect.width = found->value("width", 0);
        rect.height = found->value("height", 0);
    }
    return rect;
}

// A string member; empty when missing or of another type (sway gives null names).
std::string StringOf(const json& node, const char* key) {
    const auto found = node.find(key);
    return found != node.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool IsView(const json& node) {
    // Views carry a pid (app_id for Wayland clients, window for XWayland); split containers not.
    const std::string type = StringOf(node, "type");
    return (type == "con" || type == "floating_con") && node.contains("pid");
}

void Collect(const json& node, std::vector<SwayView>& views) {
    if (StringOf(node, "name") == "__i3_scratch") {
        return; // hidden windows
    }
    if (IsView(node)) {
        SwayView view;
        view.id = node.value("id", std::int64_t{0});
        view.name = StringOf(node, "name");
        view.pid = node.value("pid", 0);
        const auto window = node.find("window");
        view.x11Window =
            window != node.end() && window->is_number() ? window->get<std::uint64_t>() : 0;
        view.focused = node.value("focused", false);
        view.visible = node.value("visible", false);
        // "rect" leaves out the title bar, whose height "deco_rect" gives: the outer corner
        // lies that much above.
        const SwayRect content = RectOf(node, "rect");
        const SwayRect deco = RectOf(node, "deco_rect");
        view.outer = {content.x, content.y - deco.height, content.width,
                      content.height + deco.height};
        views.push_back(std::move(view));
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        const auto list = node.find(children);
        if (list != node.end() && list->is_array()) {
            for (const json& child : *list) {
                Collect(child, views);
            }
        }
    }
}
} // namespace

std::optional<std::vector<SwayView>> ParseSwayViews(const std::string& text) {
    const json tree = json::parse(text, nullptr, false);
    if (tree.is_discarded() || !tree.is_object()) {
        return std::nullopt;
    }
    std::vector<SwayView> views;
    try {
        Collect(tree, views);
    } catch (const json::exception&) {
        return std::nullopt; // a field of an unexpected type
    }
    return views;
}
