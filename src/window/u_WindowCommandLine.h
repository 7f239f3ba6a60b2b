#pragma once

#include <string>
#include <vector>

// What the window's program does with its command line, decided before Qt
// starts (which would need a display).
struct TWindowCommandLine
{
    // Start the window; otherwise exit with Status, after printing Out on
    // standard output and Err on standard error.
    bool OpenWindow = true;
    int Status = 0;
    std::string Out;
    std::string Err;
};

// "--help" or "--version" alone print their text and exit with 0. Qt's own
// options (-platform NAME, -display NAME, -style NAME, -reverse, ...) are
// left to Qt. Anything else (an unknown option, a file name) is bad usage:
// the program says so and what it accepts on standard error, and exits with
// 2 without opening the window, since the window takes no file.
TWindowCommandLine ReadWindowCommandLine(const std::vector<std::string> &arguments);
