// When there is no X display, and when the one we had goes away: the program must say so and
// end, and a lost display must still let the program save what it keeps in memory.
// gtest before X11, whose None macro breaks it.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "XServer.h"
#include "ui/fltk/FltkUi.h"

namespace {
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// No X server answers on this display number.
constexpr const char* kNoDisplay = ":59999";
} // namespace

TEST(FltkDisplay, OpenWithoutADisplayFailsWithAReasonInsteadOfEndingTheProcess) {
    setenv("DISPLAY", kNoDisplay, 1);
    FltkUi ui;
    std::string error;
    EXPECT_FALSE(ui.Open(error));
    EXPECT_NE(error.find(kNoDisplay), std::string::npos) << error;
    EXPECT_EQ(fl_display, nullptr);
}

TEST(FltkDisplay, TheProgramWithoutADisplaySaysSoAndExitsWithOne) {
    const std::filesystem::path program = std::filesystem::path(LC_BUILD_DIR) / "layercopier";
    if (!std::filesystem::exists(program)) {
        GTEST_SKIP() << "layercopier is not built";
    }
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("lc_nodisplay_" + std::to_string(getpid()));
    const std::string command = std::string("DISPLAY=") + kNoDisplay + " '" + program.string() +
                                "' >'" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadFile(log);
    std::filesystem::remove(log);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("cannot open the X display"), std::string::npos) << output;
}

TEST(FltkDisplayDeathTest, LosingTheDisplayRunsTheHandlerOnceAndExitsWithOne) {
    XServer::Options options;
    options.windowManager = false;
    XServer server(options);
    ASSERT_EQ(server.Error(), "");
    const std::filesystem::path marker =
        std::filesystem::temp_directory_path() / ("lc_displaylost_" + std::to_string(getpid()));
    std::filesystem::remove(marker);

    EXPECT_EXIT(
        {
            setenv("DISPLAY", server.DisplayName().c_str(), 1);
            FltkUi ui;
            std::string error;
            if (!ui.Open(error)) {
                std::_Exit(3);
            }
            FltkUi::SetDisplayLostHandler(
                [&marker] { std::ofstream(marker, std::ios::app) << "saved\n"; });
            // A resource of FLTK's connection, so that another client can have it cut off,
            // as the server does to every client when it goes.
            const Window window = XCreateSimpleWindow(fl_display, DefaultRootWindow(fl_display), 0,
                                                      0, 10, 10, 0, 0, 0);
            XSync(fl_display, False);
            Display* other = XOpenDisplay(server.DisplayName().c_str());
            if (other == nullptr) {
                std::_Exit(4);
            }
            XKillClient(other, window);
            XSync(other, False);
            for (int i = 0; i < 50; ++i) {
                Fl::wait(0.1);
            }
            std::_Exit(5); // the loss went unnoticed
        },
        ::testing::ExitedWithCode(1), "connection to the X display was lost");

    EXPECT_EQ(ReadFile(marker), "saved\n");
    std::filesystem::remove(marker);
}
