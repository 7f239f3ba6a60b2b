#include "u_frmMain.h"

#include "u_BmpEncoder.h"
#include "u_DecimalSeparator.h"
#include "u_ErrorDisplay.h"
#include "u_Errors.h"
#include "u_FileAccess.h"
#include "u_Raster.h"
#include "u_SeedParser.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>

namespace {

const QString SourceFileName = QStringLiteral("source.txt");
const QString PictureFileName = QStringLiteral("voronoi.bmp");

constexpr int PanelWidth = 136;
constexpr int BottomPanelHeight = 197;
constexpr int Bevel = 1;

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

bool IsArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QWidget(parent)
{
    ui.setupUi(this);

    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    BindButton(ui.btnDraw, ui.actDraw);
    BindButton(ui.Button1, ui.actSave);
    BindButton(ui.btnClose, ui.actClose);
    connect(ui.actDraw, &QAction::triggered, this, [this] { ErrorDisplay::RunGuarded([this] { actDrawExecute(); }); });
    connect(ui.actSave, &QAction::triggered, this, [this] { ErrorDisplay::RunGuarded([this] { actSaveExecute(); }); });
    connect(ui.actClose, &QAction::triggered, this, [this] { ErrorDisplay::RunGuarded([this] { actCloseExecute(); }); });

    for (QWidget *control : TabCycle())
        control->installEventFilter(this);
    ui.rgoDistanceManhattan->installEventFilter(this);
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { UpdateDefaultButton(); });

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // QWidget's destructor still moves the focus, after this part of the
    // object is gone; the connection only ends with QObject's.
    disconnect(FFocusWatch);
}

void TfrmMain::BindButton(QPushButton *button, QAction *action)
{
    button->setText(action->text());
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

void TfrmMain::FormCreate()
{
    FGenerator.SetState(TRandomGenerator::StateFromClock());
    setWindowTitle(QStringLiteral("Quiltery Ver. 1.0"));
    ErrorDisplay::RunGuarded([this] {
        if (QFileInfo(SourceFileName).isFile())
            ReadSourceFileIntoEditor();
    });
    lstSeeds.clear();
    ReadDecimalSeparator();
}

void TfrmMain::FormDestroy()
{
    ErrorDisplay::RunGuarded([this] {
        const QString text = EditorText();
        if (!text.isEmpty())
            WriteSourceFile(SourceFileName, text, FSourceEncoding);
    });
    lstSeeds.clear();
}

void TfrmMain::ReadSourceFileIntoEditor()
{
    const QString text = ReadSourceFile(SourceFileName, FSourceEncoding);
    if (text != EditorText())
        SetEditorText(text);
}

QString TfrmMain::EditorText() const
{
    // The raw text keeps every character as typed (toPlainText would turn
    // no-break spaces into blanks); blocks are joined by U+2029.
    QString text = ui.memSource->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void TfrmMain::SetEditorText(const QString &crLfText)
{
    QString text = crLfText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui.memSource->setPlainText(text);
    // The editor cannot hold every character as it is (a paragraph separator
    // becomes a line break, for one). Rather than write a changed text back
    // at the end, it takes none of it.
    if (EditorText() != crLfText) {
        ui.memSource->clear();
        throw EQuilteryError(QStringLiteral("Text exceeds memo capacity"));
    }
}

void TfrmMain::ReadDecimalSeparator()
{
    FDecimalSeparator = DecimalSeparatorFrom(QLocale::system().decimalPoint());
}

void TfrmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    QWidget::changeEvent(event);
}

void TfrmMain::actDrawExecute()
{
    const TDrawingArea area{ui.imgMain->width(), ui.imgMain->height()};
    ReadSeeds(EditorText(), area, FDecimalSeparator, FGenerator, lstSeeds);
    if (!lstSeeds.empty())
        Draw();
}

void TfrmMain::Draw()
{
    ::Draw(ui.imgMain->image(), ui.imgMain->width(), ui.imgMain->height(), lstSeeds,
           ui.rgoDistanceEuclidean->isChecked(), ui.chkDots->isChecked());
    ui.imgMain->update();
}

void TfrmMain::actSaveExecute()
{
    WriteFileReplacing(PictureFileName, EncodeBmp(ui.imgMain->image()));
    ErrorDisplay::ShowMessage(QuilteryMessages::savedAsVoronoiBmp());
}

void TfrmMain::actCloseExecute()
{
    close();
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceControls();
}

void TfrmMain::PlaceControls()
{
    // The panel keeps its width at the right edge even when the window is
    // narrower (it then reaches past the left edge); the picture takes the rest.
    const int w = width();
    const int h = height();
    ui.pnlRight->setGeometry(w - PanelWidth, 0, PanelWidth, h);
    ui.imgMain->setGeometry(0, 0, std::max(0, w - PanelWidth), h);
    const int innerHeight = std::max(0, h - 2 * Bevel);
    const int innerWidth = PanelWidth - 2 * Bevel;
    ui.pnlRightBottom->setGeometry(Bevel, Bevel + innerHeight - BottomPanelHeight, innerWidth, BottomPanelHeight);
    ui.memSource->setGeometry(Bevel, Bevel, innerWidth, std::max(0, innerHeight - BottomPanelHeight));
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (FPlaced)
        return;
    FPlaced = true;
    // Centred on the primary screen's work area, never above or left of the desktop.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        const QSize outer = frameGeometry().size();
        const QRect desktop = screen->virtualGeometry();
        move(std::max(desktop.left(), work.left() + (work.width() - outer.width()) / 2),
             std::max(desktop.top(), work.top() + (work.height() - outer.height()) / 2));
    }
    ui.memSource->setFocus(Qt::ActiveWindowFocusReason);
    UpdateDefaultButton();
}

QRadioButton *TfrmMain::ChosenDistanceItem() const
{
    return ui.rgoDistanceManhattan->isChecked() ? ui.rgoDistanceManhattan : ui.rgoDistanceEuclidean;
}

QList<QWidget *> TfrmMain::TabCycle() const
{
    return {ui.memSource, ChosenDistanceItem(), ui.chkDots, ui.btnDraw, ui.Button1, ui.btnClose};
}

QList<QWidget *> TfrmMain::BottomPanelCycle() const
{
    return TabCycle().mid(1);
}

bool TfrmMain::focusNextPrevChild(bool next)
{
    const QList<QWidget *> cycle = TabCycle();
    QWidget *focus = QApplication::focusWidget();
    if (focus == ui.rgoDistanceEuclidean || focus == ui.rgoDistanceManhattan)
        focus = ChosenDistanceItem();
    const qsizetype at = cycle.indexOf(focus);
    const qsizetype count = cycle.size();
    const qsizetype target = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    cycle[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QPushButton *TfrmMain::EnterTarget(QWidget *focus) const
{
    if (focus == ui.memSource || focus == nullptr || !isAncestorOf(focus))
        return nullptr;
    if (auto *button = qobject_cast<QPushButton *>(focus))
        return button;
    return ui.btnDraw;
}

void TfrmMain::UpdateDefaultButton()
{
    QPushButton *target = EnterTarget(QApplication::focusWidget());
    for (QPushButton *button : {ui.btnDraw, ui.Button1, ui.btnClose})
        button->setDefault(button == target);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;

    if (watched == ui.memSource) {
        if (IsEnter(key->key())) {
            // One plain line break, whatever is held: never a U+2028 line separator.
            ui.memSource->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        return key->key() == Qt::Key_Escape; // the editor keeps Esc, and does nothing with it
    }

    auto *focus = qobject_cast<QWidget *>(watched);
    if (IsEnter(key->key()) || key->key() == Qt::Key_Escape) {
        QPushButton *button = key->key() == Qt::Key_Escape ? ui.btnClose : EnterTarget(focus);
        if (plain && button && button->isVisible() && button->isEnabled())
            button->click();
        return true; // with Shift, Ctrl or Alt held no button is pressed
    }

    if (IsArrow(key->key()) && !(modifiers & Qt::AltModifier)) {
        if (focus == ui.rgoDistanceEuclidean || focus == ui.rgoDistanceManhattan) {
            QRadioButton *other = focus == ui.rgoDistanceEuclidean ? ui.rgoDistanceManhattan : ui.rgoDistanceEuclidean;
            other->setChecked(true);
            other->setFocus(Qt::OtherFocusReason);
            return true;
        }
        const QList<QWidget *> cycle = BottomPanelCycle();
        const qsizetype at = cycle.indexOf(focus);
        if (at >= 0) {
            const bool forward = key->key() == Qt::Key_Right || key->key() == Qt::Key_Down;
            const qsizetype count = cycle.size();
            cycle[(at + (forward ? 1 : count - 1)) % count]->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
