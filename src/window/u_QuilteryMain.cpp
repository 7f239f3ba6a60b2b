// Quiltery: the desktop program. Start-up, the event loop and shut-down.

#include "u_WindowCommandLine.h"
#include "u_frmMain.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Answered before Qt starts, which would need a display.
    const std::string text = WindowCommandLineText(std::vector<std::string>(argv + 1, argv + argc));
    if (!text.empty()) {
        const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        return written ? 0 : 1;
    }
    QApplication application(argc, argv);
    // The desktop entry's name, by which a Wayland desktop finds the icon for
    // the task bar; the window sets the icon itself as well.
    QGuiApplication::setDesktopFileName(QStringLiteral("quiltery"));
    TfrmMain frmMain;
    frmMain.show();
    application.exec();
    // The window is gone before the seed text is written back, so a failure
    // there is shown on its own.
    frmMain.hide();
    frmMain.FormDestroy();
    return 0;
}
