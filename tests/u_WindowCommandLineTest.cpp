// What the window's program does with its arguments, decided before Qt
// starts: its own two options alone, Qt's options passed on, anything else
// refused with status 2 and no window.

#include "u_WindowCommandLine.h"

#include <gtest/gtest.h>

namespace {

struct TLineCase
{
    // The program's own name is not among them, so the empty list is a start without arguments.
    std::vector<std::string> Arguments;
    bool OpenWindow;
    int Status;
    const char *ErrStart; // the refusal's first line, or empty
};

TEST(WindowCommandLineTest, OwnOptionsAloneQtsPassedOnTheRestRefused)
{
    // An option's value must not be taken for a file: after -platform, offscreen belongs to the
    // option and only seeds.txt is refused. A lone "-" counts as a file, not as an unknown option.
    const TLineCase cases[] = {
        {{}, true, 0, ""},
        {{"-platform", "offscreen"}, true, 0, ""},
        {{"--platform", "xcb", "-reverse", "-session", "1234_5"}, true, 0, ""},
        {{"-display", ":1", "-style", "Fusion"}, true, 0, ""},
        {{"--help"}, false, 0, ""},
        {{"--version"}, false, 0, ""},
        {{"seeds.txt"}, false, 2, "quiltery: the window takes no file: seeds.txt\n"},
        {{"-platform", "offscreen", "seeds.txt"}, false, 2, "quiltery: the window takes no file: seeds.txt\n"},
        {{"--sise"}, false, 2, "quiltery: unknown option --sise\n"},
        {{"-"}, false, 2, "quiltery: the window takes no file: -\n"},
        {{"-platform"}, false, 2, "quiltery: option -platform needs a value\n"},
        {{"--version", "x"}, false, 2, "quiltery: --version takes no other argument\n"},
    };
    for (const TLineCase &c : cases) {
        std::string shown;
        for (const std::string &argument : c.Arguments)
            shown += argument + ' ';
        SCOPED_TRACE(shown);
        const TWindowCommandLine line = ReadWindowCommandLine(c.Arguments);
        EXPECT_EQ(line.OpenWindow, c.OpenWindow);
        EXPECT_EQ(line.Status, c.Status);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; an empty ErrStart accepts any text.
        EXPECT_EQ(line.Err.rfind(c.ErrStart, 0), 0u) << line.Err;
        // The newline in the pattern asks for the usage on a line after the reason.
        if (c.Status == 2) {
            EXPECT_NE(line.Err.find("\nusage: quiltery"), std::string::npos) << line.Err;
            EXPECT_TRUE(line.Out.empty());
        }
        // Status 0 without a window is the --help or --version case, whose text must go to Out
        // alone.
        if (!c.OpenWindow && c.Status == 0) {
            EXPECT_TRUE(line.Err.empty());
            EXPECT_FALSE(line.Out.empty());
        }
    }
}

} // namespace
