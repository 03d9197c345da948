/*
 * Checks how ParseCommandLine turns a list of arguments, passed without the program's name, into
 * one answer: open the window or print, the text for each output stream, and the exit status. Each
 * test calls the parser directly and reads the answer's fields, so the tests share no state and
 * start no process.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(CommandLine, NoArgumentsRunsTheProgram) {
    const CommandLineAnswer answer = ParseCommandLine({});
    EXPECT_EQ(answer.face, CommandFace::Window);
    EXPECT_EQ(answer.output, "");
    EXPECT_EQ(answer.error, "");
}

TEST(CommandLine, HelpAndVersionPrintAndSucceed) {
    const CommandLineAnswer help = ParseCommandLine({"--help"});
    EXPECT_EQ(help.face, CommandFace::Print);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: layercopier ", 0), 0u);
    EXPECT_EQ(help.error, "");

    const CommandLineAnswer version = ParseCommandLine({"--version"});
    EXPECT_EQ(version.face, CommandFace::Print);
    EXPECT_EQ(version.status, 0);
    // The version text must come from the build as a string macro; a build that leaves it
    // undefined does not compile this test.
    EXPECT_EQ(version.output, std::string("layercopier ") + LC_TEST_VERSION + "\n");
}

// Each ability the program has is named, so that a user who reads only this finds it.
TEST(CommandLine, HelpNamesWhatTheProgramCanDo) {
    const std::string help = ParseCommandLine({"--help"}).output;
    for (const char* named :
         {"BMP", "JPG", "PNG", "stop rule", "picture", "title", "Page Down", "first key",
          "Max. frames", "Auto pause", "Pick", "Show", "config.txt", "$XDG_CONFIG_HOME", "Root"}) {
        EXPECT_NE(help.find(named), std::string::npos) << named;
    }
}

TEST(CommandLine, AnythingElseIsOneLineOnStandardErrorAndStatusTwo) {
    const struct {
        std::vector<std::string> args;
        // The argument the message must quote. After a good option it is the second one:
        // "--version", accepted alone, is refused after "--help". An empty argument is refused
        // too, quoted as ''.
        std::string named;
    } cases[] = {
        {{"-h"}, "-h"}, {{"--verbose"}, "--verbose"},           {{"file.txt"}, "file.txt"},
        {{""}, ""},     {{"--help", "--version"}, "--version"}, {{"--version", "x"}, "x"},
    };
    for (const auto& c : cases) {
        const CommandLineAnswer answer = ParseCommandLine(c.args);
        EXPECT_EQ(answer.face, CommandFace::Print) << c.named;
        EXPECT_EQ(answer.status, 2) << c.named;
        EXPECT_EQ(answer.output, "") << c.named;
        EXPECT_EQ(answer.error,
                  "layercopier: unexpected argument '" + c.named + "' (see layercopier --help)\n");
    }
}

} // namespace
