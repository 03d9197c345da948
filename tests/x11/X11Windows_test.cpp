// X11Windows against a real Xvfb: the foreground window, titles and key delivery, with openbox
// and without a window manager.
#include "X11WindowsFixture.h"
#include "XKeyboardMap.h"
#include "desktop/Desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace x11test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class X11WindowsTest : public X11WindowsFixture, public testing::TestWithParam<ServerSetup> {
protected:
    void SetUp() override { StartServer(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(, X11WindowsTest,
                         testing::Values(ServerSetup{24, true}, ServerSetup{24, false}),
                         [](const auto& info) { return Name(info.param); });

TEST_P(X11WindowsTest, ForegroundIsTheClientWindowTheUserClickedOnto) {
    auto& a = StartTarget({"--pos", "20,20", "--size", "200x150"});
    auto& b = StartTarget({"--pos", "300,20", "--size", "200x150"});
    if (!GetParam().windowManager) {
        // The server starts with the focus following the pointer: nobody is active.
        EXPECT_EQ(m_windows.GetForegroundWindow(), kNoWindow);
    }

    ClickAt(100, 100);
    EXPECT_TRUE(Eventually([&] { return m_windows.GetForegroundWindow() == a.Window(); }))
        << "foreground " << m_windows.GetForegroundWindow() << ", a " << a.Window();
    ClickAt(400, 100);
    EXPECT_TRUE(Eventually([&] { return m_windows.GetForegroundWindow() == b.Window(); }));
    ClickAt(100, 100);
    EXPECT_TRUE(Eventually([&] { return m_windows.GetForegroundWindow() == a.Window(); }));

    // The active window goes away: whatever is named next, it is not the gone one.
    a.Process().Stop();
    EXPECT_TRUE(Eventually([&] { return m_windows.GetWindowText(a.Window()).empty(); }));
    EXPECT_TRUE(Eventually([&] { return m_windows.GetForegroundWindow() != a.Window(); }));
}

TEST_P(X11WindowsTest, PostKeyReachesTheTargetAloneAndUsesXtestWhenItHasTheFocus) {
    auto& a = StartTarget({"--pos", "20,20", "--size", "200x150"});
    auto& b = StartTarget({"--pos", "300,20", "--size", "200x150"});
    ClickAt(100, 100);
    ASSERT_TRUE(Eventually([&] { return ActiveWithFocus(a.Window()); }));

    // Focused: a real key press and release, through XTEST.
    EXPECT_TRUE(PostKey(a.Window(), "Page_Down"));
    ASSERT_TRUE(a.WaitForLine("layer 2"));
    EXPECT_EQ(m_windows.GetWindowText(a.Window()), "Layer 2 of 3");
    EXPECT_TRUE(a.WaitForLine("release Next real"));
    EXPECT_THAT(KeyLines(a), ElementsAre("press Next real", "release Next real"));

    // Not focused: a synthetic press and release, sent to the target and nowhere else.
    EXPECT_TRUE(PostKey(b.Window(), "Page_Down"));
    ASSERT_TRUE(b.WaitForLine("layer 2"));
    EXPECT_TRUE(PostKey(b.Window(), "Home"));
    ASSERT_TRUE(b.WaitForLine("layer 1"));
    EXPECT_EQ(m_windows.GetWindowText(b.Window()), "Layer 1 of 3");
    // The release is logged after the layer change: wait for it before reading the log.
    ASSERT_TRUE(b.WaitForLine("release Home synthetic"));
    EXPECT_THAT(KeyLines(b), ElementsAre("press Next synthetic", "release Next synthetic",
                                         "press Home synthetic", "release Home synthetic"));

    EXPECT_TRUE(PostKey(a.Window(), "Home"));
    ASSERT_TRUE(a.WaitForLine("release Home real"));
    EXPECT_THAT(KeyLines(a), ElementsAre("press Next real", "release Next real", "press Home real",
                                         "release Home real"));
    EXPECT_THAT(KeyLines(b), ElementsAre("press Next synthetic", "release Next synthetic",
                                         "press Home synthetic", "release Home synthetic"));
}

// Any key arrives as itself, by XTEST and synthetic alike, and a letter arrives unshifted; a
// keysym the keyboard types only with Shift arrives as its key with Shift, as a user types it.
TEST_P(X11WindowsTest, ChosenKeysArriveAsThemselvesAndLettersUnshifted) {
    auto& a = StartTarget({"--pos", "20,20", "--size", "200x150", "--next-key", "Right"});
    auto& b = StartTarget({"--pos", "300,20", "--size", "200x150", "--next-key", "n"});
    ClickAt(100, 100);
    ASSERT_TRUE(Eventually([&] { return ActiveWithFocus(a.Window()); }));

    EXPECT_TRUE(PostKey(a.Window(), "Right"));
    ASSERT_TRUE(a.WaitForLine("layer 2"));
    EXPECT_TRUE(PostKey(a.Window(), "7"));
    EXPECT_TRUE(PostKey(a.Window(), "space"));
    ASSERT_TRUE(a.WaitForLine("release space real"));
    EXPECT_THAT(KeyLines(a),
                ElementsAre("press Right real", "release Right real", "press 7 real",
                            "release 7 real", "press space real", "release space real"));
    EXPECT_TRUE(PostKey(b.Window(), "n"));
    ASSERT_TRUE(b.WaitForLine("layer 2"));
    ASSERT_TRUE(b.WaitForLine("release n synthetic"));
    EXPECT_THAT(KeyLines(b), ElementsAre("press n synthetic", "release n synthetic"));

    // z typed only with Shift: its key now gives Z unshifted, z shifted.
    const KeyCode z = XKeysymToKeycode(m_probe, XK_z);
    ASSERT_NE(z, 0);
    KeySym swapped[] = {XK_Z, XK_z};
    XChangeKeyboardMapping(m_probe, z, 2, swapped, 1);
    XSync(m_probe, False);
    // A round trip brings the server's news of the new map to the backend's connection.
    m_windows.GetWindowText(a.Window());
    EXPECT_TRUE(PostKey(a.Window(), "z"));
    EXPECT_TRUE(PostKey(a.Window(), "Right"));
    ASSERT_TRUE(a.WaitForLine("layer 3"));
    EXPECT_THAT(Chords(a), ElementsAre("Right", "7", "space", "z", "Right"));
}

TEST_P(X11WindowsTest, PageDownStaysOnTheLastLayer) {
    auto& a = StartTarget({"--titles", "A,B"});
    EXPECT_TRUE(PostKey(a.Window(), "Page_Down"));
    ASSERT_TRUE(a.WaitForLine("layer 2"));
    EXPECT_TRUE(PostKey(a.Window(), "Page_Down"));
    // Synthetic or real depends on whether the window manager focused the new window.
    ASSERT_TRUE(Eventually([&] {
        const auto keys = KeyLines(a);
        return std::count_if(keys.begin(), keys.end(), [](const std::string& line) {
                   return line.rfind("press Next", 0) == 0;
               }) == 2;
    }));
    EXPECT_EQ(m_windows.GetWindowText(a.Window()), "B");
    EXPECT_FALSE(a.WaitForLine("layer 3", 1, std::chrono::milliseconds(200)));
}

// A slow target: the title changes only after its reaction delay, as sample-target promises
// the tests that model a target slower than the pause between frames.
TEST(X11WindowsKeys, SampleTargetHoldsTheLayerChangeForItsReactionDelay) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, false});
    auto& slow = fixture.StartTarget({"--react-delay", "1000", "--titles", "first,second"});
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_TRUE(fixture.PostKey(slow.Window(), "Page_Down"));
    ASSERT_TRUE(slow.WaitForLine("press Next synthetic"));
    EXPECT_EQ(fixture.m_windows.GetWindowText(slow.Window()), "first");
    ASSERT_TRUE(slow.WaitForLine("layer 2"));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1000));
    EXPECT_EQ(fixture.m_windows.GetWindowText(slow.Window()), "second");
}

// The focus follows the pointer until someone clicks: a key through XTEST would then land
// under the pointer, so the target must get a synthetic one and the window below nothing.
TEST(X11WindowsKeys, PointerRootFocusGetsASyntheticKeyAndNothingReachesTheWindowBelow) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, false});
    auto& a = fixture.StartTarget({"--pos", "20,20", "--size", "200x150"});
    auto& b = fixture.StartTarget({"--pos", "300,20", "--size", "200x150"});
    fixture.MovePointerTo(100, 100);
    EXPECT_TRUE(fixture.PostKey(b.Window(), "Page_Down"));
    ASSERT_TRUE(b.WaitForLine("release Next synthetic"));
    EXPECT_THAT(X11WindowsFixture::KeyLines(b),
                ElementsAre("press Next synthetic", "release Next synthetic"));
    EXPECT_THAT(X11WindowsFixture::KeyLines(a), IsEmpty());
}

// Page Down with Shift held means something else to many viewers: a modifier the user holds is
// let go around the key and held again afterwards, as xdotool's --clearmodifiers does. A held
// lock key is left alone, since pressing it again would toggle its lock: Caps Lock stays on.
TEST(X11WindowsKeys, HeldModifiersAreLetGoAroundTheKeyAndHeldAgain) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, true});
    auto& a = fixture.StartTarget({"--pos", "20,20", "--size", "200x150"});
    fixture.ClickAt(100, 100);
    ASSERT_TRUE(Eventually([&] { return fixture.ActiveWithFocus(a.Window()); }));
    Display* user = fixture.m_probe;
    const KeyCode shift = XKeysymToKeycode(user, XK_Shift_L);
    const KeyCode capsLock = XKeysymToKeycode(user, XK_Caps_Lock);
    XTestFakeKeyEvent(user, shift, True, CurrentTime);
    XTestFakeKeyEvent(user, capsLock, True, CurrentTime);
    XSync(user, False);

    EXPECT_TRUE(fixture.PostKey(a.Window(), "Page_Down"));
    std::vector<std::string> next;
    ASSERT_TRUE(Eventually([&] {
        next.clear();
        for (const std::string& line : X11WindowsFixture::KeyLines(a)) {
            if (line.find(" Next ") != std::string::npos) {
                next.push_back(line);
            }
        }
        return next.size() == 2;
    }));
    EXPECT_THAT(next, ElementsAre("press Next real mods 0x2", "release Next real mods 0x2"));
    char keys[32] = {};
    XQueryKeymap(user, keys);
    EXPECT_TRUE((keys[shift / 8] >> (shift % 8)) & 1) << "Shift is held again";
    // Caps Lock, pressed once by the user, is on once the user lets go of it; a second press
    // from us would have turned it off at that release.
    XTestFakeKeyEvent(user, shift, False, CurrentTime);
    XTestFakeKeyEvent(user, capsLock, False, CurrentTime);
    XSync(user, False);
    XkbStateRec state{};
    XkbGetState(user, XkbUseCoreKbd, &state);
    EXPECT_NE(state.locked_mods & LockMask, 0) << "Caps Lock stays on";
}

// Takes the keysym's key off the map, as a user's layout without it would be; false when no key
// had it.
bool TakeOffTheMap(Display* user, KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(user, symbol);
    if (code == 0) {
        return false;
    }
    int perKey = 0;
    XFree(XGetKeyboardMapping(user, code, 1, &perKey));
    std::vector<KeySym> nothing(static_cast<std::size_t>(perKey), NoSymbol);
    XChangeKeyboardMapping(user, code, perKey, nothing.data(), 1);
    XSync(user, False);
    return true;
}

// A keysym the keyboard map does not have (here: the map changed after the backend connected)
// is bound to a spare keycode for the key, and the map is as it was once the backend is done.
TEST(X11WindowsKeys, AKeysymMissingFromTheMapIsBoundForTheKeyAndRestored) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, false});
    auto& a = fixture.StartTarget({"--titles", "A,B,C", "--next-key", "Next"});
    Display* user = fixture.m_probe;
    ASSERT_TRUE(TakeOffTheMap(user, XK_Next));
    // The whole map as the user has it now.
    const auto readMap = [&] { return XKeyboardMap(user); };
    const std::vector<KeySym> before = readMap();
    {
        X11Windows backend;
        std::string error;
        ASSERT_TRUE(backend.Open(fixture.m_server->DisplayName().c_str(), error)) << error;
        EXPECT_TRUE(X11WindowsFixture::PostKeysWith(backend, a.Window(), "Page_Down"));
        ASSERT_TRUE(a.WaitForLine("layer 2"));
        EXPECT_NE(readMap(), before) << "a spare keycode holds Next meanwhile";
        EXPECT_TRUE(X11WindowsFixture::PostKeysWith(backend, a.Window(), "Next"));
        ASSERT_TRUE(a.WaitForLine("layer 3"));
    }
    EXPECT_EQ(readMap(), before);
    EXPECT_THAT(X11WindowsFixture::Chords(a), ElementsAre("Next", "Next"));
}

// Keysyms a run's keys need and the map lacks keep their spare keycodes for the whole run,
// however long its pause (each change of the map makes every X client read it again), and give
// them back when the run ends, with the connection still open.
TEST(X11WindowsKeys, SpareKeycodesStayForTheRunAndGoBackAtItsEnd) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, false});
    auto& a = fixture.StartTarget({"--titles", "A,B,C"});
    Display* user = fixture.m_probe;
    ASSERT_TRUE(TakeOffTheMap(user, XK_Next));
    ASSERT_TRUE(TakeOffTheMap(user, XK_Prior));
    const auto readMap = [&] { return XKeyboardMap(user); };
    const auto maps = [&](KeySym symbol) {
        const std::vector<KeySym> all = readMap();
        return std::find(all.begin(), all.end(), symbol) != all.end();
    };
    const std::vector<KeySym> before = readMap();

    X11Windows backend;
    std::string error;
    ASSERT_TRUE(backend.Open(fixture.m_server->DisplayName().c_str(), error)) << error;
    backend.PrepareGrabs(a.Window());
    EXPECT_TRUE(X11WindowsFixture::PostKeysWith(backend, a.Window(), "Page_Down"));
    ASSERT_TRUE(a.WaitForLine("layer 2"));
    // A pause longer than a binding was once kept unused.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(X11WindowsFixture::PostKeysWith(backend, a.Window(), "Prior"));
    ASSERT_TRUE(a.WaitForLine("chord Prior"));
    EXPECT_TRUE(maps(XK_Next)) << "Next's keycode was given back during the run";
    EXPECT_TRUE(maps(XK_Prior));

    backend.ReleaseGrabs(a.Window());
    EXPECT_EQ(readMap(), before) << "the run has ended: no spare keycode is left bound";
    EXPECT_THAT(X11WindowsFixture::Chords(a), ElementsAre("Next", "Prior"));
}

// With two keyboard layouts (us,ru) and the second in force, a key goes to the key that types
// it in that layout (at the Shift level for Cyrillic_PE), or to a spare keycode where the
// layout has none (g): the target reads the chords as named, whether they come through XTEST
// (focused) or synthetic (the key's state carries the layout).
TEST(X11WindowsKeys, KeysArriveAsNamedWithTheSecondLayoutInForce) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, true});
    ChildProcess layouts(
        {"setxkbmap", "-display", fixture.m_server->DisplayName(), "-layout", "us,ru"});
    ASSERT_EQ(layouts.Wait(std::chrono::seconds(10)), 0) << "setxkbmap -layout us,ru";
    auto& a = fixture.StartTarget({"--pos", "20,20", "--size", "200x150"});
    auto& b = fixture.StartTarget({"--pos", "300,20", "--size", "200x150"});
    fixture.ClickAt(100, 100);
    ASSERT_TRUE(Eventually([&] { return fixture.ActiveWithFocus(a.Window()); }));
    Display* user = fixture.m_probe;
    ASSERT_TRUE(XkbLockGroup(user, XkbUseCoreKbd, 1));
    XSync(user, False);
    XkbStateRec state{};
    ASSERT_EQ(XkbGetState(user, XkbUseCoreKbd, &state), Success);
    ASSERT_EQ(state.group, 1) << "the second layout is in force";

    for (auto* target : {&a, &b}) {
        EXPECT_TRUE(fixture.PostKey(target->Window(), "g g"));
        EXPECT_TRUE(fixture.PostKey(target->Window(), "Cyrillic_pe"));
        EXPECT_TRUE(fixture.PostKey(target->Window(), "Cyrillic_PE"));
        EXPECT_TRUE(fixture.PostKey(target->Window(), "ctrl+Home"));
        EXPECT_TRUE(fixture.PostKey(target->Window(), "Page_Down"));
        ASSERT_TRUE(Eventually([&] { return X11WindowsFixture::Chords(*target).size() >= 6; }));
        EXPECT_THAT(X11WindowsFixture::Chords(*target),
                    ElementsAre("g", "g", "Cyrillic_pe", "Cyrillic_PE", "ctrl+Home", "Next"))
            << testing::PrintToString(X11WindowsFixture::KeyLines(*target));
    }
    EXPECT_THAT(X11WindowsFixture::KeyLines(a), testing::Contains(testing::HasSubstr(" real")));
    EXPECT_THAT(X11WindowsFixture::KeyLines(b), testing::Each(testing::HasSubstr(" synthetic")));
}

// A window with only WM_NAME gives its title in UTF-8 whatever encoding the property names:
// ISO Latin-1 (STRING) and COMPOUND_TEXT (Latin-1 as it is, Cyrillic after an escape that
// selects ISO 8859-5) alike, as the run log, the document and the caption take text.
TEST(X11WindowsTitles, WmNameOfEachEncodingComesAsUtf8) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, false});
    Display* user = fixture.m_probe;
    const Atom compoundText = XInternAtom(user, "COMPOUND_TEXT", False);
    struct Case {
        const char* what;
        Atom type;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"STRING", XA_STRING,
         "\xDC"
         "bersicht",
         "\xC3\x9C"
         "bersicht"},
        {"COMPOUND_TEXT, Latin-1", compoundText,
         "\xDC"
         "bersicht",
         "\xC3\x9C"
         "bersicht"},
        // ESC - L: the right half is ISO 8859-5, where 0xBF 0xE0 0xD8 are "При".
        {"COMPOUND_TEXT, Cyrillic", compoundText, "\x1B-L\xBF\xE0\xD8 1",
         "\xD0\x9F\xD1\x80\xD0\xB8 1"},
    };
    for (const Case& c : cases) {
        const Window window =
            XCreateSimpleWindow(user, DefaultRootWindow(user), 0, 0, 10, 10, 0, 0, 0);
        XChangeProperty(user, window, XA_WM_NAME, c.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(c.bytes.data()),
                        static_cast<int>(c.bytes.size()));
        XSync(user, False);
        EXPECT_EQ(fixture.m_windows.GetWindowText(window), c.utf8) << c.what;
        XDestroyWindow(user, window);
    }
}

// A chord arrives with its own modifiers and nothing else, through XTEST (the user's held Shift
// is let go around it, Caps Lock stays on) and synthetic (the state carries the modifiers).
// A sequence arrives chord by chord.
TEST(X11WindowsKeys, ChordsArriveWithTheirModifiersAlone) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, true});
    auto& a = fixture.StartTarget(
        {"--pos", "20,20", "--size", "200x150", "--first-key", "ctrl+Home", "--next-key", "g g"});
    auto& b = fixture.StartTarget({"--pos", "300,20", "--size", "200x150", "--first-key",
                                   "ctrl+Home", "--next-key", "shift+space"});
    fixture.ClickAt(100, 100);
    Display* user = fixture.m_probe;
    ASSERT_TRUE(Eventually([&] { return fixture.ActiveWithFocus(a.Window()); }));
    const KeyCode shift = XKeysymToKeycode(user, XK_Shift_L);
    const KeyCode capsLock = XKeysymToKeycode(user, XK_Caps_Lock);
    XTestFakeKeyEvent(user, capsLock, True, CurrentTime);
    XTestFakeKeyEvent(user, capsLock, False, CurrentTime);
    XTestFakeKeyEvent(user, shift, True, CurrentTime);
    XSync(user, False);

    EXPECT_TRUE(fixture.PostKey(a.Window(), "g g"));
    ASSERT_TRUE(a.WaitForLine("layer 2"));
    EXPECT_TRUE(fixture.PostKey(a.Window(), "ctrl+Home"));
    ASSERT_TRUE(a.WaitForLine("layer 1"));
    EXPECT_TRUE(fixture.PostKey(a.Window(), "G alt+super+F5"));
    ASSERT_TRUE(Eventually([&] { return X11WindowsFixture::Chords(a).size() == 5; }));
    EXPECT_THAT(X11WindowsFixture::Chords(a),
                ElementsAre("g", "g", "ctrl+Home", "G", "alt+super+F5"));
    // Caps Lock (0x2) is on in every key's state; Shift (0x1) only where the chord has it. The
    // modifier keys' own presses are left out.
    std::vector<std::string> presses;
    for (const std::string& line : X11WindowsFixture::KeyLines(a)) {
        if (line.rfind("press ", 0) == 0 && line.find("_L ") == std::string::npos &&
            line.find("_Lock ") == std::string::npos) {
            presses.push_back(line);
        }
    }
    EXPECT_THAT(presses, ElementsAre("press g real mods 0x2", "press g real mods 0x2",
                                     "press Home real mods 0x6", "press g real mods 0x3",
                                     "press F5 real mods 0x4a"));
    char keys[32] = {};
    XQueryKeymap(user, keys);
    EXPECT_TRUE((keys[shift / 8] >> (shift % 8)) & 1) << "Shift is held again";
    XTestFakeKeyEvent(user, shift, False, CurrentTime);
    XSync(user, False);

    // Not focused: synthetic events whose state is the chord's.
    EXPECT_TRUE(fixture.PostKey(b.Window(), "shift+space"));
    ASSERT_TRUE(b.WaitForLine("layer 2"));
    EXPECT_TRUE(fixture.PostKey(b.Window(), "ctrl+Home"));
    ASSERT_TRUE(b.WaitForLine("layer 1"));
    EXPECT_THAT(X11WindowsFixture::Chords(b), ElementsAre("shift+space", "ctrl+Home"));
    EXPECT_THAT(X11WindowsFixture::KeyLines(b),
                ElementsAre("press space synthetic mods 0x1", "release space synthetic mods 0x1",
                            "press Home synthetic mods 0x4", "release Home synthetic mods 0x4"));
}

TEST(X11WindowsTitles, WholeTitlesFromNetWmNameElseWmNameInUtf8) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, false});
    const std::string utf8 = "\xC3\x89"
                             "b\xC3\xA8ne \xE2\x9C\x93 layer";
    // WM_NAME of type STRING is ISO Latin-1, and comes as UTF-8.
    const std::string latin1 = "caf\xE9 layer";
    const std::string longTitle = std::string(10000, 'x') + "end";
    struct Case {
        std::vector<std::string> args;
        std::string title;
    };
    const std::vector<Case> cases = {
        {{}, "Layer 1 of 3"},
        {{"--title", utf8}, utf8},
        {{"--no-net-wm-name", "--title", latin1}, "caf\xC3\xA9 layer"},
        // UTF-8 labelled STRING, as many programs write it, stays as it is.
        {{"--no-net-wm-name", "--title", utf8}, utf8},
        {{"--title", longTitle}, longTitle},
        {{"--title", ""}, ""},
    };
    std::vector<SampleTargetProcess*> targets;
    for (const auto& c : cases) {
        targets.push_back(&fixture.StartTarget(c.args));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(fixture.m_windows.GetWindowText(targets[i]->Window()), cases[i].title)
            << "case " << i;
    }

    // _NET_WM_NAME wins over a WM_NAME that says something else.
    XStoreName(fixture.m_probe, targets[1]->Window(), "legacy name");
    XSync(fixture.m_probe, False);
    EXPECT_EQ(fixture.m_windows.GetWindowText(targets[1]->Window()), utf8);

    // Gone windows and ids that name nothing read as empty, and the process lives on.
    targets[1]->Process().Stop();
    EXPECT_TRUE(
        Eventually([&] { return fixture.m_windows.GetWindowText(targets[1]->Window()).empty(); }));
    EXPECT_EQ(fixture.m_windows.GetWindowText(kNoWindow), "");
    EXPECT_EQ(fixture.m_windows.GetWindowText(0x1FFFFFFF), "");
    EXPECT_EQ(fixture.m_windows.GetWindowText(0xFFFFFFFFFFFFull), "");
    std::string keyError;
    EXPECT_FALSE(fixture.m_windows.PostKey(targets[1]->Window(), KeyChord{0, 0xff56, "Page_Down"},
                                           keyError));
    EXPECT_EQ(keyError, kTargetGoneError);
    EXPECT_EQ(fixture.m_windows.GetWindowText(targets[0]->Window()), "Layer 1 of 3");
}

// Without _NET_ACTIVE_WINDOW the focus decides; the client is the window carrying WM_STATE,
// found down from a frame or up from a focused child.
TEST(X11WindowsForeground, InputFocusLeadsToTheWindowCarryingWmState) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, false});
    Display* d = fixture.m_probe;
    const ::Window root = DefaultRootWindow(d);
    const auto make = [d](::Window parent, int size) {
        const ::Window w = XCreateSimpleWindow(d, parent, 0, 0, size, size, 0, 0, 0);
        XMapWindow(d, w);
        return w;
    };
    // A frame around a client, as a reparenting window manager builds it.
    const ::Window frame = make(root, 200);
    const ::Window client = make(frame, 180);
    const ::Window inner = make(client, 50);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    long state[2] = {NormalState, None};
    XChangeProperty(d, client, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
    // A plain top-level window that nobody manages.
    const ::Window plain = make(root, 100);
    const ::Window plainChild = make(plain, 20);
    XSync(d, False);

    struct Case {
        ::Window focus;
        WindowId expected;
    };
    const Case cases[] = {
        {frame, client},     {client, client},         {inner, client},   {plain, plain},
        {plainChild, plain}, {PointerRoot, kNoWindow}, {None, kNoWindow}, {root, kNoWindow},
    };
    for (const auto& c : cases) {
        XSetInputFocus(d, c.focus, RevertToNone, CurrentTime);
        XSync(d, False);
        EXPECT_EQ(fixture.m_windows.GetForegroundWindow(), c.expected) << "focus " << c.focus;
    }
}

// A window manager that has gone leaves its _NET_SUPPORTED behind; the focus decides then.
TEST(X11WindowsForeground, StaleNetSupportedFromAGoneWindowManagerIsIgnored) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, false});
    Display* d = fixture.m_probe;
    const ::Window root = DefaultRootWindow(d);
    auto& a = fixture.StartTarget({"--pos", "20,20"});
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(d, root, supported, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&active), 1);
    const long stale = 0x1FFFFF00; // names no window
    XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&stale), 1);
    XChangeProperty(d, root, active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&stale), 1);
    XSetInputFocus(d, a.Window(), RevertToNone, CurrentTime);
    XSync(d, False);
    EXPECT_EQ(fixture.m_windows.GetForegroundWindow(), a.Window());
}

} // namespace
