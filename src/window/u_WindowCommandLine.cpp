#include "u_WindowCommandLine.h"

std::string WindowCommandLineText(const std::vector<std::string> &arguments)
{
    if (arguments.size() != 1)
        return {};
    if (arguments[0] == "--version")
        return "quiltery " QUILTERY_VERSION "\n";
    if (arguments[0] == "--help")
        return "usage: quiltery [--help | --version]\n"
               "\n"
               "Opens the Quiltery window, which draws multiplicatively weighted Voronoi\n"
               "diagrams: type seeds, one per line (x and y in percent of the picture, then\n"
               "optionally a colour #RRGGBB and a weight factor), and press Draw. The seed\n"
               "text is kept in source.txt and Save writes voronoi.bmp, both in the working\n"
               "folder. quiltery-render draws the same pictures without a window.\n"
               "\n"
               "  --help     print this help and exit\n"
               "  --version  print the version and exit\n"
               "\n"
               "See quiltery(1).\n";
    return {};
}
