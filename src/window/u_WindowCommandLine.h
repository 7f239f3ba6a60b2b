#pragma once

#include <string>
#include <vector>

// What the window's program says without opening the window: for exactly
// "--help" or "--version" as its one argument, the text to print on standard
// output before exiting with 0, so that neither needs a display. Empty for
// anything else, which starts the window as ever (Qt reads its own options).
std::string WindowCommandLineText(const std::vector<std::string> &arguments);
