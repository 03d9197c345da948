/*
 * Searches a template's controls and converts dialog units to pixels. The searches are linear, and
 * the radio grouping depends on the order of the controls.
 */
#include "ui/DialogTemplate.h"

namespace {
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// MulDiv(value, numerator, denominator): rounds half away from zero.
int MulDiv(int value, int numerator, int denominator) {
    // The 64-bit product cannot overflow. Five horizontal units give 30, plus 2 is 32, divided by
    // 4 is 8 (7.5 rounded); minus five gives -8.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}
} // namespace

// The pointer refers into controls, so changing that vector can invalidate it.
const DialogControl* DialogTemplate::Find(int controlId) const {
    for (const auto& control : controls) {
        if (control.id == controlId) {
            return &control;
        }
    }
    return nullptr;
}

std::vector<int> DialogTemplate::RadioGroupOf(int controlId) const {
    std::size_t self = 0;
    while (self < controls.size() && controls[self].id != controlId) {
        ++self;
    }
    if (self == controls.size()) {
        return {};
    }
    // Without a kGroup control before it, the group starts at the first control.
    std::size_t first = self;
    while (first > 0 && (controls[first].style & ws::kGroup) == 0) {
        --first;
    }
    std::vector<int> group;
    for (std::size_t i = first; i < controls.size(); ++i) {
        // The starting control carries kGroup itself and must not end its own group.
        if (i != first && (controls[i].style & ws::kGroup) != 0) {
            break;
        }
        if (controls[i].kind == ControlKind::AutoRadio) {
            group.push_back(controls[i].id);
        }
    }
    return group;
}

int DluToPixelsX(int dlu) {
    return MulDiv(dlu, kBaseUnitX, 4);
}
int DluToPixelsY(int dlu) {
    return MulDiv(dlu, kBaseUnitY, 8);
}
