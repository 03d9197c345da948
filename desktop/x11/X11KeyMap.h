// The keyboard map as a chord needs it: which key types a keysym in the active group (and
// whether at the Shift level), which keys and state bits the chord's modifiers are, which modifiers
// the user holds, and spare keycodes bound for a while to keysyms that no key types.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

// The key that types a keysym in the keyboard's active group (the layout in force, us or ru of
// "us,ru"): at its own level (shift false), or at the Shift level (shift true: Shift must be
// held). code 0 for none; group is the active group, which a synthetic key's state must carry
// for the target to read the key in it.
struct KeyStroke {
    KeyCode code = 0;
    bool shift = false;
    int group = 0;
};
KeyStroke StrokeOf(Display* display, KeySym symbol);

// The keys and the event state bits of a chord's modifiers (kModCtrl...). False with the reason
// when the keyboard map has no key for one of them.
bool ModifierKeysOf(Display* display, std::uint8_t modifiers, std::vector<KeyCode>& keys,
                    unsigned& state, std::string& error);

// Keycodes of the modifier keys (Shift, Control, Alt...) that are down now. Lock keys are left
// out: pressing one again afterwards would toggle its lock.
std::vector<KeyCode> HeldModifierKeys(Display* display);

// Keysyms that no key types get a spare keycode (one that types nothing), as xdotool does. The
// target reads its key only after the map has changed, and reads the map again when it does:
// so a binding stays until the run that needed it ends (or until these go), and a run changes
// the map once for each keysym it lacks, however long its pause.
class SpareKeyBindings {
public:
    explicit SpareKeyBindings(Display* display) : m_display(display) {}
    ~SpareKeyBindings();
    SpareKeyBindings(const SpareKeyBindings&) = delete;
    SpareKeyBindings& operator=(const SpareKeyBindings&) = delete;

    // The keycode bound to the keysym, binding a spare one when needed; 0 with the reason when
    // the map has no spare keycode or the server refused the change.
    KeyCode Bind(KeySym symbol, std::string& error);
    // Gives every bound keycode back: the map is as it was before the first Bind.
    void ReleaseAll();

private:
    struct Binding {
        KeyCode code;
        KeySym symbol;
    };

    Display* m_display;
    std::vector<Binding> m_bindings;
};
