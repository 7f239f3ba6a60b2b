// Quiltery: the desktop program. Start-up, the event loop and shut-down.

#include "u_EndingSignals.h"
#include "u_WindowCommandLine.h"
#include "u_frmMain.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The window while the event loop runs, for the end that exit() makes.
TfrmMain *g_window = nullptr;

} // namespace

int main(int argc, char *argv[])
{
    // Answered before Qt starts, which would need a display.
    const TWindowCommandLine line = ReadWindowCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.OpenWindow) {
        std::fputs(line.Err.c_str(), stderr);
        const bool written = std::fputs(line.Out.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        return written ? line.Status : 1;
    }
    QApplication application(argc, argv);
    // The desktop entry's name, by which a Wayland desktop finds the icon for
    // the task bar; the window sets the icon itself as well.
    QGuiApplication::setDesktopFileName(QStringLiteral("quiltery"));
    TfrmMain frmMain;
    // SIGTERM (as at logout), SIGHUP (the terminal gone) and SIGINT close the
    // window as its Close button does, so the seed text is kept.
    TEndingSignals endingSignals([&frmMain] { frmMain.close(); });
    // A desktop that asks before it logs out gets the seed text written (and
    // the user's word when that fails) before it goes on.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &frmMain, [&frmMain](QSessionManager &manager) {
        using TKeepFailure = TfrmMain::TKeepFailure;
        if (!frmMain.KeepSourceText(manager.allowsInteraction() ? TKeepFailure::Ask : TKeepFailure::Print))
            manager.cancel();
    });
    // Qt ends the process with exit() when the display goes away (the X
    // server or the compositor dies, the remote session drops): the seed text
    // is written on the way out, with nowhere to ask or show but the terminal.
    g_window = &frmMain;
    std::atexit([] {
        if (TfrmMain *window = std::exchange(g_window, nullptr))
            window->KeepSourceText(TfrmMain::TKeepFailure::Print);
    });
    frmMain.show();
    application.exec();
    g_window = nullptr;
    // The seed text was written while the window was still on screen; what
    // is left of the end is the release of the seeds.
    frmMain.hide();
    frmMain.FormDestroy();
    return 0;
}
