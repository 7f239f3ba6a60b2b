/*
 * Drives the main window the way a user would, with key presses, button clicks, resizes and
 * triggered actions, and checks the focus, the picture, the boxes shown and the files left on
 * disk. Before each test, and before each data row of one, a new temporary folder becomes the
 * current one, so the relative names source.txt and voronoi.bmp start out absent. The window reads
 * source.txt while it is constructed, so a test that needs this file writes it before making the
 * window. Boxes are recorded in two lists instead of being shown, and the tests compare those
 * lists. Text reaches the disk either at the close or through FormDestroy, which the tests call
 * themselves.
 */
#include "u_frmMain.h"

#include "io/u_BmpEncoder.h"
#include "text/u_SourceText.h"
#include "u_ChildProcess.h"
#include "u_DacOverride.h"
#include "u_ErrorDisplay.h"
#include "u_ImageCopies.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>

namespace {

// One recorded box or question, holding the caption and text exactly as the replaced handler
// received them.
struct TBox
{
    QString caption;
    QString text;
};

// A file that cannot be opened yields a marker rather than an empty array, so a comparison can
// tell a missing file from an empty one.
QByteArray FileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// QVERIFY and QCOMPARE return from the function they stand in, so a failure here marks the test as
// failed but the caller still runs on. The bytes are flushed when the QFile goes out of scope, so
// the file is complete once this returns.
void PutFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The window's controls, found by their names in the design.
struct TControls
{
    // The order matters, because ControlsOf fills this struct by position. Swapping two members of
    // the same type, such as btnDraw and Button1, would still compile and would make tests press
    // the wrong button. The form owns the controls, so these pointers are valid no longer than the
    // form itself.
    QWidget *imgMain, *pnlRight, *pnlRightBottom;
    QPlainTextEdit *memSource;
    QGroupBox *rgoDistance;
    QRadioButton *rgoDistanceEuclidean, *rgoDistanceManhattan;
    QCheckBox *chkDots;
    QPushButton *btnDraw, *Button1, *btnClose;
    QActionGroup *aclMain;
    QAction *actDraw, *actSave, *actClose;
};

// Searches the form's descendants for both the name and the type T. A miss ends the whole run
// through qFatal, so callers can use the result without a null check.
template <typename T>
T *Named(const QWidget &form, const char *name)
{
    T *control = form.findChild<T *>(QString::fromLatin1(name));
    if (!control)
        qFatal("the window has no %s", name);
    return control;
}

TControls ControlsOf(const QWidget &form)
{
    return {Named<QWidget>(form, "imgMain"),
            Named<QWidget>(form, "pnlRight"),
            Named<QWidget>(form, "pnlRightBottom"),
            Named<QPlainTextEdit>(form, "memSource"),
            Named<QGroupBox>(form, "rgoDistance"),
            Named<QRadioButton>(form, "rgoDistanceEuclidean"),
            Named<QRadioButton>(form, "rgoDistanceManhattan"),
            Named<QCheckBox>(form, "chkDots"),
            Named<QPushButton>(form, "btnDraw"),
            Named<QPushButton>(form, "Button1"),
            Named<QPushButton>(form, "btnClose"),
            Named<QActionGroup>(form, "aclMain"),
            Named<QAction>(form, "actDraw"),
            Named<QAction>(form, "actSave"),
            Named<QAction>(form, "actClose")};
}

} // namespace

// The window under the offscreen platform, in a fresh working folder per test.
class TfrmMainTest : public QObject
{
    Q_OBJECT

private:
    // Filled by the handlers set in initTestCase and emptied in init, so the counts a test
    // compares start from zero.
    QList<TBox> FErrors;
    QList<TBox> FMessages;
    // Owns the working folder of the running test; resetting it deletes the folder with its
    // contents.
    std::unique_ptr<QTemporaryDir> FFolder;
    QString FOldCurrent;

    // A shown window with the given editor text, the focus already inside.
    std::unique_ptr<TfrmMain> ShownWindow(const QString &text = QString())
    {
        // The constructor may already have loaded source.txt. A null text, the default, keeps what
        // was loaded, whereas a non-null one replaces it, even if it is empty.
        auto form = std::make_unique<TfrmMain>();
        if (!text.isNull())
            ControlsOf(*form).memSource->setPlainText(text);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("window not exposed");
        // QApplication::focusWidget() reports a widget of the active window, so without activation
        // the focus checks would have nothing to compare.
        QApplication::setActiveWindow(form.get());
        return form;
    }

    // Gives null for an unknown name, unlike Named, so keys() can fail a single row instead of
    // ending the run.
    QWidget *Control(TfrmMain &form, const QString &name) { return form.findChild<QWidget *>(name); }

private slots:
    // Runs once, ahead of the tests. Several tests close their last window, and with the default
    // setting that would ask the application to quit while further tests are still to run.
    void initTestCase()
    {
        qApp->setQuitOnLastWindowClosed(false);
        // A real modal box would wait for a user who is not there. Errors and messages go to
        // separate lists, so a test can tell a confirmation from a failure.
        ErrorDisplay::ReplaceBoxes(
            [this](const QString &c, const QString &t) {
                FErrors.append({c, t});
            },
            [this](const QString &c, const QString &t) {
                FMessages.append({c, t});
            });
    }

    void init()
    {
        FErrors.clear();
        FMessages.clear();
        // The folder is entered before a test builds its window, since the window looks for its
        // files in the current folder.
        FFolder = std::make_unique<QTemporaryDir>();
        FOldCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(FFolder->path()));
    }

    void cleanup()
    {
        // The old folder is restored first, so that the process is not standing in the folder that
        // the next line deletes.
        QDir::setCurrent(FOldCurrent);
        FFolder.reset();
    }

    // The form is built but not shown, so these are the values that the design and the constructor
    // give before any layout from a resize.
    void designHasEveryControl()
    {
        TfrmMain form;
        const TControls ui = ControlsOf(form);
        QCOMPARE(form.windowTitle(), QStringLiteral("Quiltery Ver. 1.0"));
        QCOMPARE(form.size(), QSize(646, 622));
        QCOMPARE(ui.rgoDistance->title(), QStringLiteral("Distance"));
        QVERIFY(ui.rgoDistanceEuclidean->isChecked());
        QCOMPARE(ui.rgoDistanceManhattan->text(), QStringLiteral("Manhattan"));
        QCOMPARE(ui.chkDots->text(), QStringLiteral("Show dots"));
        QVERIFY(!ui.chkDots->isChecked());
        QCOMPARE(ui.btnDraw->text(), QStringLiteral("Draw"));
        QCOMPARE(ui.Button1->text(), QStringLiteral("Save"));
        QCOMPARE(ui.btnClose->text(), QStringLiteral("Close"));
        QCOMPARE(ui.aclMain->actions(), (QList<QAction *>{ui.actDraw, ui.actSave, ui.actClose}));
        QCOMPARE(ui.rgoDistance->geometry(), QRect(5, 4, 124, 69));
        QCOMPARE(ui.chkDots->geometry(), QRect(8, 80, 97, 17));
        QCOMPARE(ui.Button1->geometry(), QRect(5, 131, 124, 25));
        QVERIFY(ui.memSource->toPlainText().isEmpty());
        QVERIFY(form.Picture().isNull());
        QVERIFY(form.Seeds().empty());
        QCOMPARE(form.DecimalSeparator(), QChar(u'.')); // LC_ALL=C
    }

    // The rows follow from a right-hand panel 136 wide, with a 1 pixel border and a bottom part
    // 197 high. For 646x622 the panel starts at 646 - 136 = 510, the editor gets 622 - 2 - 197 =
    // 423 rows of pixels, and the bottom part starts at 1 + 423 = 424.
    void layout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("panel");
        QTest::addColumn<QRect>("image");
        QTest::addColumn<QRect>("editor");
        QTest::addColumn<QRect>("bottom");
        QTest::newRow("646x622") << QSize(646, 622) << QRect(510, 0, 136, 622) << QRect(0, 0, 510, 622)
                                 << QRect(1, 1, 134, 423) << QRect(1, 424, 134, 197);
        QTest::newRow("1000x800") << QSize(1000, 800) << QRect(864, 0, 136, 800) << QRect(0, 0, 864, 800)
                                  << QRect(1, 1, 134, 601) << QRect(1, 602, 134, 197);
        // At a height of 199 the border and the bottom part use up everything, 199 - 2 - 197 = 0,
        // so this is the greatest height at which the editor has none left.
        QTest::newRow("300x199") << QSize(300, 199) << QRect(164, 0, 136, 199) << QRect(0, 0, 164, 199)
                                 << QRect(1, 1, 134, 0) << QRect(1, 1, 134, 197);
        // Smaller than the panel both ways. Positions may go negative, 100 - 136 = -36 and 150 - 1
        // - 197 = -48, but the widths and heights stop at 0.
        QTest::newRow("100x150") << QSize(100, 150) << QRect(-36, 0, 136, 150) << QRect(0, 0, 0, 150)
                                 << QRect(1, 1, 134, 0) << QRect(1, -48, 134, 197);
    }

    void layout()
    {
        QFETCH(QSize, size);
        auto form = ShownWindow();
        const TControls ui = ControlsOf(*form);
        form->resize(size);
        // The new size may arrive through the event loop, so this polls until it is there before
        // the geometries are read.
        QTRY_COMPARE(form->size(), size);
        QTEST(ui.pnlRight->geometry(), "panel");
        QTEST(ui.imgMain->geometry(), "image");
        QTEST(ui.memSource->geometry(), "editor");
        QTEST(ui.pnlRightBottom->geometry(), "bottom");
        // A widget's geometry is relative to its parent, so the button keeps the same rectangle at
        // all the tested window sizes.
        QCOMPARE(ui.btnClose->geometry(), QRect(5, 162, 124, 25));
    }

    // Gives, for a focused control and a key, the one effect expected. Return types a line break
    // in the editor, presses a focused button, and elsewhere means Draw. Escape closes except from
    // the editor. With Shift, Ctrl or Alt held, the rows outside the editor expect nothing to
    // happen.
    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("effect");
        const int none = Qt::NoModifier;
        struct Row
        {
            const char *focus;
            int key;
            int modifiers;
            const char *effect;
        };
        const Row rows[] = {
            {"memSource", Qt::Key_Return, none, "line break"},
            {"memSource", Qt::Key_Enter, Qt::KeypadModifier, "line break"},
            {"memSource", Qt::Key_Return, Qt::ShiftModifier, "line break"},
            {"memSource", Qt::Key_Escape, none, "nothing"},
            {"rgoDistanceEuclidean", Qt::Key_Return, none, "draw"},
            {"rgoDistanceEuclidean", Qt::Key_Escape, none, "close"},
            {"chkDots", Qt::Key_Return, none, "draw"},
            {"chkDots", Qt::Key_Escape, none, "close"},
            {"chkDots", Qt::Key_Return, Qt::AltModifier, "nothing"},
            {"btnDraw", Qt::Key_Return, none, "draw"},
            {"btnDraw", Qt::Key_Enter, Qt::KeypadModifier, "draw"},
            {"btnDraw", Qt::Key_Escape, none, "close"},
            {"btnDraw", Qt::Key_Return, Qt::ShiftModifier, "nothing"},
            {"btnDraw", Qt::Key_Escape, Qt::ShiftModifier, "nothing"},
            {"btnDraw", Qt::Key_Space, none, "draw"},
            {"Button1", Qt::Key_Return, none, "save"},
            {"Button1", Qt::Key_Escape, none, "close"},
            {"Button1", Qt::Key_Return, Qt::ControlModifier, "nothing"},
            {"Button1", Qt::Key_Space, none, "save"},
            {"btnClose", Qt::Key_Return, none, "close"},
            {"btnClose", Qt::Key_Escape, none, "close"},
            {"btnClose", Qt::Key_Space, none, "close"},
        };
        for (const Row &row : rows) {
            // The keypad flag is left out of the row name because it would only add a prefix.
            // Names stay distinct without it, since Key_Return and Key_Enter are spelled
            // differently.
            QTest::addRow("%s %s%s", row.focus,
                          QKeySequence(row.modifiers & ~int(Qt::KeypadModifier)).toString().toLatin1().constData(),
                          QKeySequence(row.key).toString().toLatin1().constData())
                << QString::fromLatin1(row.focus) << row.key << row.modifiers << QString::fromLatin1(row.effect);
        }
    }

    // Each row checks all the possible effects, not just the expected one, so a key that both
    // draws and closes would fail.
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, effect);

        auto form = ShownWindow(QStringLiteral("50,50,#FF0000"));
        const TControls ui = ControlsOf(*form);
        QWidget *target = Control(*form, focus);
        QVERIFY(target);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        // The spies are attached after the focus has settled, so they count just what the key
        // press below sets off.
        QSignalSpy draws(ui.actDraw, &QAction::triggered);
        QSignalSpy saves(ui.actSave, &QAction::triggered);
        QSignalSpy closes(ui.actClose, &QAction::triggered);
        const QString textBefore = form->EditorText();

        QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(draws.count(), effect == u"draw" ? 1 : 0);
        QCOMPARE(saves.count(), effect == u"save" ? 1 : 0);
        QCOMPARE(closes.count(), effect == u"close" ? 1 : 0);
        QCOMPARE(form->isVisible(), effect != u"close");
        // The cursor stands at the start after setPlainText, so the line break lands in front of
        // the text. EditorText reports it as CR LF.
        QCOMPARE(form->EditorText(), effect == u"line break" ? QStringLiteral("\r\n") + textBefore : textBefore);
        QCOMPARE(form->Picture().isNull(), effect != u"draw");
        // Save before any Draw has nothing to save, and says so.
        QCOMPARE(FMessages.size(), 0);
        QCOMPARE(FErrors.size(), effect == u"save" ? 1 : 0);
    }

    // Space belongs to the check box itself, while Return on the same control draws, as the table
    // in keys_data has it.
    void spaceTogglesTheDots()
    {
        auto form = ShownWindow();
        const TControls ui = ControlsOf(*form);
        ui.chkDots->setFocus();
        QTest::keyClick(ui.chkDots, Qt::Key_Space);
        QVERIFY(ui.chkDots->isChecked());
    }

    // A radio group is a single Tab stop, held by the checked button, so the cycle is walked once
    // for each choice.
    void tabCycle_data()
    {
        QTest::addColumn<bool>("manhattan");
        QTest::newRow("Euclidean chosen") << false;
        QTest::newRow("Manhattan chosen") << true;
    }

    void tabCycle()
    {
        QFETCH(bool, manhattan);
        auto form = ShownWindow();
        const TControls ui = ControlsOf(*form);
        ui.rgoDistanceManhattan->setChecked(manhattan);
        QTRY_COMPARE(QApplication::focusWidget(), ui.memSource);
        const QString radio =
            manhattan ? QStringLiteral("rgoDistanceManhattan") : QStringLiteral("rgoDistanceEuclidean");
        const QStringList forward{radio,
                                  QStringLiteral("chkDots"),
                                  QStringLiteral("btnDraw"),
                                  QStringLiteral("Button1"),
                                  QStringLiteral("btnClose"),
                                  QStringLiteral("memSource")};
        // Starts in the editor and presses Tab six times, which visits the five other stops and
        // comes back to the editor.
        for (const QString &expected : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), expected);
        }
        // Walks the same ring backwards. The focus is on the last entry, index 5, so the first
        // press should give index 4. After index 0 the value -1 stands for the step that wraps
        // round to the editor.
        for (qsizetype i = forward.size() - 2; i >= -1; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget()->objectName(), i >= 0 ? forward[i] : forward.last());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), ui.memSource);
        QVERIFY2(form->EditorText().isEmpty(), "Ctrl+Tab neither moves the focus nor types");
    }

    // Outside the editor the arrow keys move the focus among the controls, and inside the radio
    // group they also move the choice.
    void arrowCycle()
    {
        auto form = ShownWindow();
        const TControls ui = ControlsOf(*form);
        ui.chkDots->setFocus();
        // Right runs through the buttons and then wraps round to the group with the radio buttons,
        // not to the editor.
        const QStringList right{QStringLiteral("btnDraw"), QStringLiteral("Button1"), QStringLiteral("btnClose"),
                                QStringLiteral("rgoDistanceEuclidean")};
        for (const QString &expected : right) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QCOMPARE(QApplication::focusWidget()->objectName(), expected);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), ui.rgoDistanceManhattan);
        QVERIFY(ui.rgoDistanceManhattan->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), ui.rgoDistanceEuclidean);
        QVERIFY(ui.rgoDistanceEuclidean->isChecked());
        ui.btnDraw->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("chkDots"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), ui.rgoDistanceEuclidean);
        // With Manhattan checked, the wrap from the last button lands on Manhattan, which shows
        // that the target is the checked radio button and not simply the first.
        ui.rgoDistanceManhattan->setChecked(true);
        ui.btnClose->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), ui.rgoDistanceManhattan);
    }

    // The default button is the one that Return presses, so this is the visible side of the rules
    // in keys_data.
    void defaultButtonFollowsTheFocus()
    {
        auto form = ShownWindow();
        const TControls ui = ControlsOf(*form);
        const auto defaults = [&] {
            return QList<bool>{ui.btnDraw->isDefault(), ui.Button1->isDefault(), ui.btnClose->isDefault()};
        };
        QTRY_COMPARE(QApplication::focusWidget(), ui.memSource);
        // In the editor no button is the default, which fits Return typing a line break there.
        QCOMPARE(defaults(), (QList<bool>{false, false, false}));
        ui.chkDots->setFocus();
        QTRY_COMPARE(defaults(), (QList<bool>{true, false, false}));
        ui.Button1->setFocus();
        QTRY_COMPARE(defaults(), (QList<bool>{false, true, false}));
        ui.rgoDistanceEuclidean->setFocus();
        QTRY_COMPARE(defaults(), (QList<bool>{true, false, false}));
    }

    // Draws the same seeds in the window and with the separate render program, then compares the
    // two as BMP bytes. Afterwards it checks how the picture is shown, and that it survives a
    // resize and a Draw without seeds.
    void drawMatchesTheRenderer()
    {
        const QString text = QStringLiteral("20,30\r\n70,60,#445566,1.5\r\n50,90,,0.75\r\n5,5");
        // The text goes in with bare LF breaks and is expected back with CR LF.
        auto form = ShownWindow(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        const TControls ui = ControlsOf(*form);
        QCOMPARE(form->EditorText(), text);
        ui.rgoDistanceManhattan->setChecked(true);
        ui.chkDots->setChecked(true);
        // The render program gets the same number through --random-seed, so whatever is picked at
        // random comes out alike on both sides. It is set right before the Draw, so that nothing
        // can use up random numbers in between.
        form->Generator().SetState(12345);
        ui.actDraw->trigger();
        QVERIFY(FErrors.isEmpty());
        const QImage &image = form->Picture();
        QCOMPARE(image.size(), ui.imgMain->size());

        PutFile(QStringLiteral("seeds.txt"), text.toLatin1());
        // The size 510x622 is the drawing area of the window as designed, 646 - 136 wide. With -o
        // - the picture comes back on standard output, so its bytes can be compared directly.
        const TChildResult render = RunProgram(
            QStringLiteral(QUILTERY_RENDER_PATH),
            {QStringLiteral("--size"), QStringLiteral("510x622"), QStringLiteral("--metric"),
             QStringLiteral("manhattan"), QStringLiteral("--dots"), QStringLiteral("--random-seed"),
             QStringLiteral("12345"), QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("seeds.txt")});
        QCOMPARE(render.Status, 0);
        QVERIFY(render.Out == EncodeBmp(FromQImage(image)));

        // Shown top-left, one to one and opaque; the background beyond it after enlarging.
        form->resize(800, 700);
        // The drawing area grows to 800 - 136 = 664.
        QTRY_COMPARE(ui.imgMain->width(), 664);
        const QImage shown = ui.imgMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QColor(shown.pixel(100, 100)), QColor(image.pixel(100, 100)));
        QCOMPARE(qAlpha(shown.pixel(100, 100)), 255);
        // The point 600,650 lies inside the enlarged 664x700 area but past the picture's last
        // pixel, 509,621, so the background has to show there.
        QCOMPARE(QColor(shown.pixel(600, 650)), form->palette().color(QPalette::Button));
        // resizing does not redraw
        QCOMPARE(image.size(), QSize(510, 622));

        // A Draw that reads no seed leaves the picture as it was.
        const QImage before = image.copy();
        ui.memSource->setPlainText(QStringLiteral("no seeds here"));
        ui.actDraw->trigger();
        QVERIFY(form->Picture() == before);
    }

    // An arithmetic failure during Draw has to end up as a recorded error box, with the window
    // still usable for the next Draw.
    void drawFailuresAreShownAndTheWindowGoesOn()
    {
        // The first line is a good seed and the second fails. One seed is therefore kept, but no
        // picture comes out of it.
        auto form = ShownWindow(QStringLiteral("50,50,#00FF00\n1e20,50"));
        const TControls ui = ControlsOf(*form);
        ui.actDraw->trigger();
        QCOMPARE(FErrors.size(), 1);
        QCOMPARE(FErrors[0].text, QStringLiteral("Invalid floating point operation."));
        QCOMPARE(FErrors[0].caption, QStringLiteral("u_frmmaintest"));
        QVERIFY(form->Picture().isNull());
        QCOMPARE(form->Seeds().size(), std::size_t{1});

        // 1e308 still fits in a double, whose limit is about 1.8e308, yet the Draw is expected to
        // end in the overflow message.
        ui.memSource->setPlainText(QStringLiteral("0,0,#00FF00,1e308"));
        ui.actDraw->trigger();
        QCOMPARE(FErrors.size(), 2);
        QCOMPARE(FErrors[1].text, QStringLiteral("Floating point overflow."));
        QVERIFY(form->isVisible());
    }

    // The window carries the program's icon at every size it was drawn at,
    // the rounded corners left transparent.
    void windowHasTheIcon()
    {
        auto form = ShownWindow();
        const QIcon icon = form->windowIcon();
        QVERIFY(!icon.isNull());
        // QIcon does not enlarge a pixmap beyond what it holds, so getting the full size back
        // shows that the icon has a picture at least that large.
        for (const int size : {16, 32, 48, 256}) {
            const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(image.size(), QSize(size, size));
            // At 16 px the corner's radius is 2 px, and its pixel half covered.
            QVERIFY(qAlpha(image.pixel(0, 0)) <= (size < 32 ? 128 : 0));
            QVERIFY(qAlpha(image.pixel(size - 1, size - 1)) <= (size < 32 ? 128 : 0));
            QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        }
    }

    // Goes through three saves in one window: with no picture, with a drawn one, and with the
    // target name taken by a folder. The error and message counts add up over all three.
    void saveWritesTheFileAndConfirms()
    {
        auto form = ShownWindow(QStringLiteral("50,50,#FF0000"));
        const TControls ui = ControlsOf(*form);
        // No picture yet: yesterday's file stays as it was, and the user is told.
        const QByteArray yesterday = EncodeBmp(TImage(3, 2));
        PutFile(QStringLiteral("voronoi.bmp"), yesterday);
        ui.actSave->trigger();
        QCOMPARE(FileBytes(QStringLiteral("voronoi.bmp")), yesterday);
        QCOMPARE(FMessages.size(), 0);
        QCOMPARE(FErrors.size(), 1);
        QCOMPARE(FErrors[0].text, QStringLiteral("There is nothing to save yet: press Draw first."));
        // Hidden files are listed too, so a temporary file left behind by the refused save would
        // be found.
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("voronoi.bmp")});

        ui.actDraw->trigger();
        ui.actSave->trigger();
        QCOMPARE(FileBytes(QStringLiteral("voronoi.bmp")), EncodeBmp(FromQImage(form->Picture())));
        // The picture has 510 x 622 pixels of 4 bytes, which is 1268880, and the 54 bytes of BMP
        // headers bring it to 1268934.
        QCOMPARE(FileBytes(QStringLiteral("voronoi.bmp")).size(), 1268934);
        QCOMPARE(FMessages.size(), 1);
        QCOMPARE(FMessages[0].text, QStringLiteral("Saved as <voronoi.bmp>"));
        QCOMPARE(FMessages[0].caption, QStringLiteral("u_frmmaintest"));

        // A folder cannot be opened for writing as a file, whatever the user's rights, so this
        // makes the save fail reliably.
        QFile::remove(QStringLiteral("voronoi.bmp"));
        QVERIFY(QDir().mkdir(QStringLiteral("voronoi.bmp")));
        ui.actSave->trigger();
        // no confirmation after a failure
        QCOMPARE(FMessages.size(), 1);
        QCOMPARE(FErrors.size(), 2);
        QCOMPARE(FErrors[1].text,
                 QStringLiteral("Cannot create file \"%1/voronoi.bmp\". Is a directory.").arg(QDir::currentPath()));
    }

    // A Draw on a drawing area of no width leaves no picture, and Save then
    // keeps the file it would have emptied.
    void saveAfterADrawOfNoAreaKeepsTheFile()
    {
        auto form = ShownWindow(QStringLiteral("50,50,#FF0000"));
        const TControls ui = ControlsOf(*form);
        form->resize(100, 622); // narrower than the right-hand panel
        // 100 - 136 is below zero, and the width stops at 0.
        QTRY_COMPARE(ui.imgMain->width(), 0);
        PutFile(QStringLiteral("voronoi.bmp"), "an older picture");
        ui.actDraw->trigger();
        ui.actSave->trigger();
        QCOMPARE(FileBytes(QStringLiteral("voronoi.bmp")), QByteArray("an older picture"));
        // One error is expected from Draw and Save together.
        QCOMPARE(FErrors.size(), 1);
        QCOMPARE(FMessages.size(), 0);
    }

    // Pairs the encodings with the byte order mark that the file starts with. The legacy encoding
    // has none.
    void sourceFileRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<int>("encoding");
        QTest::newRow("legacy") << QByteArray() << int(TTextEncoding::Legacy);
        QTest::newRow("utf8") << QByteArray("\xEF\xBB\xBF") << int(TTextEncoding::Utf8);
        QTest::newRow("utf16le") << QByteArray("\xFF\xFE") << int(TTextEncoding::Utf16LE);
        QTest::newRow("utf16be") << QByteArray("\xFE\xFF") << int(TTextEncoding::Utf16BE);
    }

    void sourceFileRoundTrips()
    {
        QFETCH(QByteArray, mark);
        QFETCH(int, encoding);
        // Mixes CR LF with a bare LF, and holds two characters beyond ASCII.
        // QTextDocument::toPlainText turns a no-break space into an ordinary one, so an EditorText
        // that relied on it alone would fail here.
        const QString original = QStringLiteral("50,50,#FF0000\r\n20,20\u00A0\u00E9\n30,30");
        const auto encode = [&](const QString &text) {
            return EncodeSourceText(text, static_cast<TTextEncoding>(encoding));
        };
        PutFile(QStringLiteral("source.txt"), encode(original));
        QVERIFY(FileBytes(QStringLiteral("source.txt")).startsWith(mark));
        {
            TfrmMain form;
            const TControls ui = ControlsOf(form);
            QCOMPARE(form.EditorText(), QStringLiteral("50,50,#FF0000\r\n20,20\u00A0\u00E9\r\n30,30"));
            // Adds a line so that the text differs from the file and has to be written. The result
            // keeps the encoding, but the bare LF has become CR LF.
            ui.memSource->appendPlainText(QStringLiteral("40,40"));
            form.hide();
            form.FormDestroy();
        }
        QVERIFY(FErrors.isEmpty());
        QCOMPARE(FileBytes(QStringLiteral("source.txt")),
                 encode(QStringLiteral("50,50,#FF0000\r\n20,20\u00A0\u00E9\r\n30,30\r\n40,40")));
    }

    // Covers both ways to an empty editor, a file that holds just a mark and no file at all.
    // FormDestroy is expected to leave the folder as it was.
    void emptyEditorLeavesTheFileAlone()
    {
        PutFile(QStringLiteral("source.txt"), "\xEF\xBB\xBF");
        TfrmMain form;
        QVERIFY(form.EditorText().isEmpty());
        form.FormDestroy();
        QCOMPARE(FileBytes(QStringLiteral("source.txt")), QByteArray("\xEF\xBB\xBF"));

        QFile::remove(QStringLiteral("source.txt"));
        TfrmMain other;
        other.FormDestroy();
        QVERIFY2(!QFile::exists(QStringLiteral("source.txt")), "no file is created for an empty editor");
    }

    void unreadableSourceIsReportedAndStartUpGoesOn()
    {
        PutFile(QStringLiteral("source.txt"), "50,50");
        // The owner may write but not read, so opening the file for reading is refused.
        QFile::setPermissions(QStringLiteral("source.txt"), QFile::WriteOwner);
        std::unique_ptr<TfrmMain> form;
        {
            // Under Linux, CAP_DAC_OVERRIDE lets root open a file regardless of its mode. The
            // constructor runs inside this scope because it is the step that reads the file and
            // has to be refused.
            TWithoutDacOverride unprivileged;
            form = std::make_unique<TfrmMain>();
        }
        QCOMPARE(FErrors.size(), 1);
        QCOMPARE(FErrors[0].text,
                 QStringLiteral("Cannot open file \"%1/source.txt\". Permission denied.").arg(QDir::currentPath()));
        QVERIFY(form->EditorText().isEmpty());
        const TControls ui = ControlsOf(*form);
        ui.memSource->setPlainText(QStringLiteral("10,10,#0000FF"));
        ui.actDraw->trigger();
        QVERIFY2(!form->Picture().isNull(), "the window works");
    }

    void invalidUtf8IsReportedAndTypedTextIsWrittenAsUtf8()
    {
        // The byte FF cannot occur in UTF-8. The literal is split because a hex escape takes in as
        // many hex digits as follow, and the 5 would otherwise become part of it.
        PutFile(QStringLiteral("source.txt"), "\xEF\xBB\xBF"
                                              "50,50\xFF");
        TfrmMain form;
        const TControls ui = ControlsOf(form);
        QCOMPARE(FErrors.size(), 1);
        QCOMPARE(FErrors[0].text,
                 QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page."));
        QVERIFY(form.EditorText().isEmpty());
        // The content was rejected but its mark still counts, so the typed text is expected back
        // as UTF-8 with the mark in front.
        ui.memSource->setPlainText(QStringLiteral("1,2"));
        form.FormDestroy();
        QCOMPARE(FileBytes(QStringLiteral("source.txt")), QByteArray("\xEF\xBB\xBF"
                                                                     "1,2"));
    }

    // Gives awkward contents and whether the editor can hold them. Files that can be held load
    // without an error, and the others are reported.
    void textTheEditorCannotHold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("held");
        // The length is passed because QByteArray would otherwise stop at the first nul.
        QTest::newRow("nul") << QByteArray("50,50\0,#FF0000\r\n", 17) << true;
        // E2 80 A9 is U+2029, the character QTextDocument itself uses between paragraphs. Inside
        // the editor it could not be told from an ordinary line break.
        QTest::newRow("paragraph separator") << QByteArray("\xEF\xBB\xBF"
                                                           "1,2\xE2\x80\xA9"
                                                           "3,4")
                                             << false;
        // E2 80 A8 is U+2028, which differs from the row above in its last byte alone and is
        // expected to be held.
        QTest::newRow("line separator") << QByteArray("\xEF\xBB\xBF"
                                                      "1,2\xE2\x80\xA8"
                                                      "3,4")
                                        << true;
        QTest::newRow("no-break space") << QByteArray("1,\xA0"
                                                      "2")
                                        << true;
        // UTF-16LE with the mark, then "1", "," and the unit DC00, a low surrogate without the
        // high one that must come before it. That makes four units of 2 bytes, so 8.
        QTest::newRow("lone surrogate") << QByteArray("\xFF\xFE"
                                                      "1\0"
                                                      ",\0"
                                                      "\x00\xDC",
                                                      8)
                                        << true;
    }

    void textTheEditorCannotHold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, held);
        PutFile(QStringLiteral("source.txt"), bytes);
        {
            TfrmMain form;
            QCOMPARE(FErrors.size(), held ? 0 : 1);
            if (!held) {
                QCOMPARE(FErrors[0].text, QStringLiteral("Text exceeds memo capacity."));
                QVERIFY(form.EditorText().isEmpty());
            }
            // Nothing was edited, so the file must keep its exact bytes, even when the editor
            // stayed empty because it could not hold them.
            form.FormDestroy();
        }
        QCOMPARE(FileBytes(QStringLiteral("source.txt")), bytes);
    }

    // Makes the write fail partway by limiting the file size, then checks that the old content is
    // still there and no partial file lies beside it.
    void aFailedWriteAtTheEndIsReportedAndLosesNothing()
    {
        PutFile(QStringLiteral("source.txt"), "50,50\r\n");
        TfrmMain form;
        const TControls ui = ControlsOf(form);
        ui.memSource->setPlainText(QString(5000, QChar(u'7')));
        {
            // Going over the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored, the write returns an error instead.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            // The text has 5000 characters, so it cannot fit into 100 bytes. Just the soft limit
            // is lowered, which is why it can be raised again without privileges.
            small.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &small);
            form.FormDestroy();
            // The limit holds for whatever file the process writes, so it is lifted before the
            // checks, which may return early.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, SIG_DFL);
        }
        QCOMPARE(FErrors.size(), 1);
        QCOMPARE(FErrors[0].text, QStringLiteral("Stream write error."));
        QCOMPARE(FileBytes(QStringLiteral("source.txt")), QByteArray("50,50\r\n"));
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("source.txt")});
    }

    // The seed text is written while the window is still on screen; when
    // that fails the user sees why and chooses: back to the editor (the
    // window and its text stay) or close anyway.
    void aCloseThatCannotKeepTheTextAsks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder of that name") << QStringLiteral("folder");
        QTest::newRow("a read-only file") << QStringLiteral("read-only");
        // Opening a FIFO in the ordinary way waits until its other end is opened. Nobody does that
        // here, so this row passes only if neither start-up nor the close waits.
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
    }

    void aCloseThatCannotKeepTheTextAsks()
    {
        QFETCH(QString, kind);
        if (kind == u"folder")
            QVERIFY(QDir().mkdir(QStringLiteral("source.txt")));
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo("source.txt", 0600), 0);
        else {
            PutFile(QStringLiteral("source.txt"), "1,1");
            QFile::setPermissions(QStringLiteral("source.txt"), QFile::ReadOwner);
        }
        auto form = ShownWindow();
        FErrors.clear(); // what reading such a source.txt said
        const TControls ui = ControlsOf(*form);
        ui.memSource->setPlainText(QStringLiteral("10,10,#0000FF"));
        QList<TBox> questions;
        bool visibleWhenAsked = false;
        bool answer = false;
        // The lambda refers to locals of this test, so changing answer later changes the reply.
        // For the same reason it is taken out again near the end, before those locals are gone.
        ErrorDisplay::ReplaceQuestions([&](const QString &caption, const QString &text) {
            questions.append({caption, text});
            visibleWhenAsked = form->isVisible();
            return answer;
        });
        {
            // Without this, root could write to the read-only file and there would be no question
            // to ask.
            TWithoutDacOverride unprivileged;
            ui.btnClose->click();
        }
        QCOMPARE(questions.size(), 1);
        QVERIFY(visibleWhenAsked);
        QVERIFY2(questions[0].text.startsWith(
                     QStringLiteral("Cannot create file \"%1/source.txt\". ").arg(QDir::currentPath())),
                 qPrintable(questions[0].text));
        QVERIFY(questions[0].text.contains(QStringLiteral("Close anyway")));
        QVERIFY2(form->isVisible(), "back to the editor");
        QCOMPARE(form->EditorText(), QStringLiteral("10,10,#0000FF"));
        QVERIFY(FErrors.isEmpty());

        // The second click has to ask again, since the text is still not saved, and this time the
        // reply lets the window close.
        answer = true;
        {
            TWithoutDacOverride unprivileged;
            ui.btnClose->click();
        }
        QCOMPARE(questions.size(), 2);
        QVERIFY2(!form->isVisible(), "closed anyway");
        // Goes through the end of the program after the user has accepted the loss. FormDestroy
        // must not try the write a second time or report it.
        form->hide();
        form->FormDestroy();
        QVERIFY2(FErrors.isEmpty(), "nothing is written or shown again at the end");
        ErrorDisplay::ReplaceQuestions({});
        const QFileInfo info(QStringLiteral("source.txt"));
        QCOMPARE(info.isDir(), kind == u"folder");
        if (kind == u"read-only") {
            QCOMPARE(FileBytes(QStringLiteral("source.txt")), QByteArray("1,1"));
        }
    }

    void closingWritesTheTextAtTheClose()
    {
        auto form = ShownWindow(QStringLiteral("1,2"));
        ControlsOf(*form).btnClose->click();
        QVERIFY(!form->isVisible());
        QCOMPARE(FileBytes(QStringLiteral("source.txt")), QByteArray("1,2"));
        // With the file removed, a second write by FormDestroy would show up as a new file.
        QVERIFY(QFile::remove(QStringLiteral("source.txt")));
        form->FormDestroy();
        QVERIFY2(!QFile::exists(QStringLiteral("source.txt")), "written once, at the close");
        QVERIFY(FErrors.isEmpty());
    }

    // A working folder whose name is not UTF-8, beside one whose name is its
    // decoding: the window reads and writes its own folder's files.
    void aFolderNameThatIsNotUtf8IsTheFolderUsed()
    {
        // A lone byte E9 is not valid UTF-8, and a decoder replaces it with U+FFFD, whose UTF-8
        // form is EF BF BD. A path built from the decoded name would therefore lead into the
        // second folder.
        const QByteArray mine = "d\xE9";
        const QByteArray decoded = "d\xEF\xBF\xBD"; // U+FFFD, as a decoder would make of it
        QVERIFY(::mkdir(mine.constData(), 0700) == 0);
        QVERIFY(::mkdir(decoded.constData(), 0700) == 0);
        // The plain system calls take the name as bytes, so the process really enters the folder
        // meant. The decoy gets 90,90 and the window's own folder 10,10, which shows later which
        // of the two was read and written.
        QVERIFY(::chdir(decoded.constData()) == 0);
        PutFile(QStringLiteral("source.txt"), "90,90");
        QVERIFY(::chdir("../d\xE9") == 0);
        PutFile(QStringLiteral("source.txt"), "10,10");
        {
            TfrmMain form;
            QCOMPARE(form.EditorText(), QStringLiteral("10,10"));
            ControlsOf(form).memSource->setPlainText(QStringLiteral("20,20"));
            form.FormDestroy();
        }
        QVERIFY(FErrors.isEmpty());
        QCOMPARE(FileBytes(QStringLiteral("source.txt")), QByteArray("20,20"));
        // Back in the test folder, the decoy must still hold 90,90. Leaving the folder also comes
        // before its removal below, where the file goes first because rmdir needs an empty folder.
        QVERIFY(::chdir("..") == 0);
        QCOMPARE(FileBytes(QString::fromUtf8(decoded + "/source.txt")), QByteArray("90,90"));
        // Qt's own removal of the test folder would decode the name too.
        QVERIFY(::unlink("d\xE9/source.txt") == 0 && ::rmdir(mine.constData()) == 0);
    }

    // The click has to trigger the close action exactly once, even though closing the window also
    // runs its close handling.
    void closingTakesOnePath()
    {
        auto form = ShownWindow();
        const TControls ui = ControlsOf(*form);
        QSignalSpy closes(ui.actClose, &QAction::triggered);
        ui.btnClose->click();
        QCOMPARE(closes.count(), 1);
        QVERIFY(!form->isVisible());
    }
};

// Makes the QApplication and runs the private slots as tests. The moc file is included because the
// class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TfrmMainTest)
#include "u_frmMainTest.moc"
