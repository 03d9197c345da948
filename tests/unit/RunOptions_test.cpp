/*
 * Feeds argument lists to the run options' parser and to the step that writes them into a settings
 * record, then compares the settings or the error text. Parsing sees only the strings; applying
 * also takes what the build and the desktop can do, so the Apply helper chains the two in that
 * order. How the target is named is read from the parsed options, without applying them. The last
 * test goes through the whole command line, where the first word picks the face.
 */
#include "cli/RunOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace {

// Turns on both document abilities, so a refusal comes from the arguments themselves. canSendKey
// stays as constructed, which refuses no key the tests accept: ctrl+Page_Down passes with it.
Capabilities EveryAbility() {
    Capabilities can;
    can.pdf = true;
    can.ocr = true;
    return can;
}

// The record the options were applied to, or the error.
struct Applied {
    // Stays false until both steps have passed, so settings mean something only when this is true.
    bool ok = false;
    CaptureSettings settings;
    std::string error;
};

// Options and settings are new on each call, so no case sees what an earlier one set. A parse
// error returns before the settings are touched; both steps report into the same error string, so
// a caller need not know which one refused.
Applied Apply(const std::vector<std::string>& args, const Capabilities& can = EveryAbility()) {
    Applied applied;
    RunOptions options;
    if (!ParseRunArguments(args, options, applied.error)) {
        return applied;
    }
    applied.ok = ApplyRunOptions(options, can, applied.settings, applied.error);
    return applied;
}

TEST(RunOptions, EachOptionSetsItsSetting) {
    // Mixes both spellings of a value: as the next argument, and joined by an equals sign in
    // --png-level=3.
    const Applied a = Apply({"--rect",
                             "6,46,384,288",
                             "--out",
                             "/tmp/page",
                             "--format",
                             "png",
                             "--quality",
                             "80",
                             "--png-level=3",
                             "--pause",
                             "0",
                             "--auto-pause",
                             "--first-key",
                             "none",
                             "--next-key",
                             "ctrl+Page_Down",
                             "--stop",
                             "picture",
                             "--max-frames",
                             "400",
                             "--document",
                             "searchable",
                             "--ocr-lang",
                             "eng+deu",
                             "--log"});
    // Stops here on a refusal, as the comparisons below would then only report settings that were
    // not applied.
    ASSERT_TRUE(a.ok) << a.error;
    const CaptureSettings& s = a.settings;
    // Compared as one vector, so a swapped order of X, Y, W and H shows all four numbers at once.
    EXPECT_EQ((std::vector<int>{s.m_nX, s.m_nY, s.m_nW, s.m_nH}),
              (std::vector<int>{6, 46, 384, 288}));
    EXPECT_EQ(s.m_sImgBase, "/tmp/page");
    EXPECT_EQ(s.m_nImgType, IMAGE_TYPE_PNG);
    EXPECT_EQ(s.m_nJpgQuality, 80);
    EXPECT_EQ(s.m_nPngLevel, 3);
    // Zero is the lowest pause taken; -1 is refused in the table of bad arguments.
    EXPECT_EQ(s.m_nPause, 0);
    EXPECT_EQ(s.m_bAutoPause, 1);
    // The word none becomes an empty key. Only the first key may be left out this way: --next-key
    // none is refused.
    EXPECT_EQ(s.m_sFirstKey, "");
    EXPECT_EQ(s.m_sNextKey, "ctrl+Page_Down");
    EXPECT_EQ(s.m_nStopRule, STOP_RULE_PICTURE);
    EXPECT_EQ(s.m_nMaxFrames, 400);
    EXPECT_EQ(s.m_nDocument, DOCUMENT_SEARCHABLE_PDF);
    EXPECT_EQ(s.m_sOcrLang, "eng+deu");
    EXPECT_EQ(s.m_bRunLog, 1);

    // A later option wins, and the switches turn off again.
    const Applied b = Apply({"--pause", "100", "--pause", "250", "--log", "--no-log",
                             "--auto-pause", "--no-auto-pause"});
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.settings.m_nPause, 250);
    EXPECT_EQ(b.settings.m_bRunLog, 0);
    EXPECT_EQ(b.settings.m_bAutoPause, 0);
}

TEST(RunOptions, TheTargetIsGivenOnceByOneOfThreeWays) {
    // One options object goes through all the parses on purpose. Each call has to forget the
    // earlier target, or the second one here would fail with "the target is given once".
    RunOptions options;
    std::string error;
    ASSERT_TRUE(ParseRunArguments({}, options, error));
    EXPECT_EQ(options.targetBy, TargetBy::Click);
    ASSERT_TRUE(ParseRunArguments({"--window", "0x1a00007"}, options, error));
    EXPECT_EQ(options.targetBy, TargetBy::Window);
    // The id is kept as the text that was typed, not as a number.
    EXPECT_EQ(options.target, "0x1a00007");
    ASSERT_TRUE(ParseRunArguments({"--title=Page 1 - Viewer"}, options, error));
    EXPECT_EQ(options.targetBy, TargetBy::Title);
    EXPECT_EQ(options.target, "Page 1 - Viewer");
    ASSERT_TRUE(ParseRunArguments({"--window", "42"}, options, error)); // sway's node ids
}

// Every refusal names the option and the value, and says the rule; the record stays as it was.
TEST(RunOptions, BadArgumentsAreRefusedWithTheOptionTheValueAndTheRule) {
    // The rows also fix how a value is read. The argument after an option is its value even with a
    // leading hyphen, so --pause -1 is a bad number and not an unknown option. Side and area have
    // separate limits: 32768 x 1 fails by its width alone, while 32767 x 32767 passes on each side
    // but makes 1073676289 pixels, above the 268435456 allowed.
    const struct {
        std::vector<std::string> args;
        // Only a part of the message: short entries check the option and the value, longer ones
        // the rule as well.
        std::string error;
    } cases[] = {
        {{"--pause", "soon"}, "--pause 'soon': must be a whole number of milliseconds"},
        {{"--pause", "-1"}, "--pause '-1': must be a whole number"},
        {{"--pause", "86400001"}, "--pause '86400001'"},
        {{"--pause", "1e3"}, "--pause '1e3'"},
        {{"--pause"}, "--pause needs a value"},
        {{"--rect", "1,2,3"}, "--rect '1,2,3': must be X,Y,W,H"},
        {{"--rect", "1,2,0,4"}, "--rect '1,2,0,4'"},
        {{"--rect", "-1,2,3,4"}, "--rect '-1,2,3,4'"},
        {{"--rect", "0,0,32768,1"}, "--rect '0,0,32768,1'"},
        {{"--rect", "0,0,32767,32767"}, "W x H at most 268435456 pixels"},
        {{"--rect", "1,2,3,4,5"}, "--rect '1,2,3,4,5'"},
        {{"--rect", "1, 2,3,4"}, "--rect '1, 2,3,4'"},
        {{"--format", "gif"}, "--format 'gif': must be bmp, jpg or png"},
        {{"--quality", "0"}, "--quality '0': must be a whole number from 1 to 100"},
        {{"--quality", "101"}, "--quality '101'"},
        {{"--png-level", "4"}, "--png-level '4': must be 1 (fast), 2 or 3 (small)"},
        {{"--max-frames", "-2"}, "--max-frames '-2'"},
        {{"--max-frames", "99999999999"}, "--max-frames '99999999999'"},
        {{"--stop", "never"}, "--stop 'never': must be title or picture"},
        {{"--document", "docx"}, "--document 'docx': must be none, pdf or searchable"},
        {{"--ocr-lang", "../../etc/passwd"}, "--ocr-lang '../../etc/passwd': must be one or more"},
        {{"--ocr-lang", ""}, "--ocr-lang ''"},
        {{"--out", ""}, "--out '': must name the frames' path"},
        {{"--next-key", "none"}, "--next-key 'none'"},
        {{"--next-key", "ctrl+Nothing"}, "--next-key 'ctrl+Nothing'"},
        {{"--log=yes"}, "--log takes no value"},
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"page"}, "unexpected argument 'page'"},
        {{"-p", "5"}, "unexpected argument '-p'"},
        {{"--window", "0x1", "--title", "x"}, "--title: the target is given once"},
        {{"--click", "--click"}, "--click: the target is given once"},
        {{"--window", "abc"}, "--window 'abc': must be a window id"},
        {{"--window", "0"}, "--window '0'"},
        {{"--window", "0x"}, "--window '0x'"},
        {{"--title", ""}, "--title '': must be some text"},
        {{"--click=now"}, "--click takes no value"},
    };
    for (const auto& c : cases) {
        // Runs with every document ability, so no row can pass because the build lacks something.
        const Applied applied = Apply(c.args);
        EXPECT_FALSE(applied.ok) << c.error;
        EXPECT_NE(applied.error.find(c.error), std::string::npos)
            << "wanted '" << c.error << "' in '" << applied.error << "'";
    }
}

// What the build or the desktop cannot do is refused as the dialog refuses it.
TEST(RunOptions, WhatThisBuildOrDesktopCannotDoIsRefused) {
    // Both document abilities start out false, which the first refusal below relies on.
    Capabilities can;
    // Writes an error even when it accepts the key, so the caller has to go by the returned value
    // and not by whether the text is empty.
    can.canSendKey = [](const KeyChord& chord, std::string& error) {
        error = "this system has no key for it";
        // Compares the name in the parsed chord. Next is let through below although X11 gives it
        // and Page_Down the same key code, so the chord keeps the name it was given.
        return chord.name != "Page_Down";
    };
    EXPECT_NE(Apply({"--document", "pdf"}, can).error.find("this build cannot"), std::string::npos);
    can.pdf = true;
    EXPECT_TRUE(Apply({"--document", "pdf"}, can).ok);
    // With PDF on and text recognition still off, the plain document passes and the searchable one
    // does not.
    EXPECT_FALSE(Apply({"--document", "searchable"}, can).ok);
    // The reason given by canSendKey has to reach the user inside the refusal.
    EXPECT_NE(Apply({"--next-key", "Page_Down"}, can).error.find("this system has no key for it"),
              std::string::npos);
    EXPECT_TRUE(Apply({"--next-key", "Next"}, can).ok);
}

TEST(RunOptions, TheCommandLineTellsRunAndWindowsApart) {
    EXPECT_EQ(ParseCommandLine({"windows"}).face, CommandFace::ListWindows);
    // The pause of x does not stop the parse here, unlike an unknown option name, which needs no
    // desktop to be refused.
    const CommandLineAnswer run = ParseCommandLine({"run", "--title", "Viewer", "--pause", "x"});
    EXPECT_EQ(run.face, CommandFace::Run); // values are checked once the desktop is known
    const CommandLineAnswer bad = ParseCommandLine({"run", "--nope"});
    EXPECT_EQ(bad.face, CommandFace::Print);
    EXPECT_EQ(bad.status, kExitNotBegun);
    // Compared whole, with the program, the subcommand and the closing newline, since it is
    // printed as it stands.
    EXPECT_EQ(bad.error, "layercopier: run: unknown option '--nope' (see layercopier --help)\n");
    // The window list takes no further argument; an extra word gives the same exit status as a bad
    // option.
    EXPECT_EQ(ParseCommandLine({"windows", "all"}).status, kExitNotBegun);
}

} // namespace
