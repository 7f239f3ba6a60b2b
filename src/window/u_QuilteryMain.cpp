// Quiltery: the desktop program. Start-up, the event loop and shut-down.

#include "u_frmMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TfrmMain frmMain;
    frmMain.show();
    application.exec();
    // The window is gone before the seed text is written back, so a failure
    // there is shown on its own.
    frmMain.hide();
    frmMain.FormDestroy();
    return 0;
}
