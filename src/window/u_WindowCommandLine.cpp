/*
 * Sorts the arguments into three outcomes: a lone request for help or version yields text, Qt
 * options alone leave the default result that opens the window, and the first argument that fits
 * neither ends the scan with status 2. Option names are compared without their dashes against two
 * tables, kept apart because the options of one take the next argument along. Nothing is printed
 * here; text and status travel back in the returned structure.
 */
#include "u_WindowCommandLine.h"

#include <algorithm>
#include <iterator>

namespace {

// Shared by the help text and the message for bad usage.
const char Usage[] = "usage: quiltery [--help | --version] [Qt options]\n";

// Qt's options for every program, with a value or without (Qt takes them
// with one dash or two).
const char *const QtOptionsWithValue[] = {"platform",
                                          "platformpluginpath",
                                          "platformtheme",
                                          "plugin",
                                          "qwindowgeometry",
                                          "qwindowicon",
                                          "qwindowtitle",
                                          "session",
                                          "display",
                                          "geometry",
                                          "style",
                                          "stylesheet",
                                          "name",
                                          "title",
                                          "visual",
                                          "ncols",
                                          "cmap",
                                          "im",
                                          "inputstyle"};
const char *const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

bool Among(const std::string &name, const auto &names)
{
    // Compares whole names by content, since one side is a std::string.
    return std::any_of(std::begin(names), std::end(names), [&name](const char *known) { return name == known; });
}

// The option's name without its dashes, or empty when it is none.
std::string QtName(const std::string &argument)
{
    // "-style" and "--style" both give "style"; a lone "-" gives an empty name, which is in
    // neither table.
    if (argument.size() < 2 || argument[0] != '-')
        return {};
    return argument.substr(argument[1] == '-' ? 2 : 1);
}

} // namespace

TWindowCommandLine ReadWindowCommandLine(const std::vector<std::string> &arguments)
{
    TWindowCommandLine line;
    // Only a single argument counts here; together with others, "--version" and "--help" reach the
    // loop below and are refused there.
    if (arguments.size() == 1 && arguments[0] == "--version") {
        line.OpenWindow = false;
        // The literals are joined at compile time, so QUILTERY_VERSION must be a string literal.
        line.Out = "quiltery " QUILTERY_VERSION "\n";
        return line;
    }
    if (arguments.size() == 1 && arguments[0] == "--help") {
        line.OpenWindow = false;
        line.Out = std::string(Usage)
                   + "\n"
                     "Opens the Quiltery window, which draws multiplicatively weighted Voronoi\n"
                     "diagrams: type seeds, one per line (x and y in percent of the picture, then\n"
                     "optionally a colour #RRGGBB and a weight factor), and press Draw. The seed\n"
                     "text is kept in source.txt and Save writes voronoi.bmp, both in the working\n"
                     "folder. quiltery-render draws the same pictures without a window.\n"
                     "\n"
                     "  --help     print this help and exit\n"
                     "  --version  print the version and exit\n"
                     "\n"
                     "Qt's own options, such as -platform NAME or -display NAME, are passed to Qt.\n"
                     "\n"
                     "See quiltery(1).\n";
        return line;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string name = QtName(arguments[i]);
        if (Among(name, QtFlags))
            continue;
        // The value is skipped unseen, so "-title --help" still opens the window. As the last
        // argument, such an option has no value and falls through to the error.
        if (Among(name, QtOptionsWithValue) && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        line.OpenWindow = false;
        line.Status = 2;
        // A lone "-" does not count as an option and is reported as a file.
        const bool option = arguments[i].size() > 1 && arguments[i][0] == '-';
        const bool own = arguments[i] == "--help" || arguments[i] == "--version";
        // The order of the tests matters, as the first two cases also begin with a dash and would
        // otherwise be called unknown options. "--help x" gives "--help takes no other argument",
        // while "x --help" stops at x and reports a file.
        const std::string what = own                               ? arguments[i] + " takes no other argument"
                                 : Among(name, QtOptionsWithValue) ? "option " + arguments[i] + " needs a value"
                                 : option                          ? "unknown option " + arguments[i]
                                                                   : "the window takes no file: " + arguments[i];
        line.Err = "quiltery: " + what + "\n" + Usage
                   + "The window reads and writes source.txt and voronoi.bmp in the working\n"
                     "folder; quiltery-render draws a seed file.\n"
                     "Try 'quiltery --help' for more information.\n";
        return line;
    }
    // Reached with no arguments or with Qt's alone; the defaults stand.
    return line;
}
