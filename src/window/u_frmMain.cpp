#include "u_frmMain.h"

#include "ui_u_frmMain.h"

#include "base/u_ErrorText.h"
#include "base/u_Errors.h"
#include "io/u_BmpEncoder.h"
#include "io/u_FileAccess.h"
#include "io/u_FileReplacement.h"
#include "io/u_SourceFile.h"
#include "raster/u_Raster.h"
#include "text/u_DecimalSeparator.h"
#include "text/u_SeedParser.h"
#include "u_ApplicationIcon.h"
#include "u_ErrorDisplay.h"
#include "u_KeyboardRules.h"

#include <QCloseEvent>
#include <QScreen>

#include <cstdio>

namespace {

// Both in the working folder, as relative names the system resolves.
const QByteArray SourceFileName = "source.txt";
const QByteArray PictureFileName = "voronoi.bmp";

constexpr int PanelWidth = 136;
constexpr int BottomPanelHeight = 197;
constexpr int Bevel = 1;

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TfrmMain>())
{
    ui->setupUi(this);
    setWindowIcon(ApplicationIcon());

    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    const std::pair<QPushButton *, QAction *> bindings[] = {
        {ui->btnDraw, ui->actDraw}, {ui->Button1, ui->actSave}, {ui->btnClose, ui->actClose}};
    for (const auto &[button, action] : bindings) {
        button->setText(action->text());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
    }
    connect(ui->actDraw, &QAction::triggered, this, [this] { ErrorDisplay::RunGuarded([this] { actDrawExecute(); }); });
    connect(ui->actSave, &QAction::triggered, this, [this] { ErrorDisplay::RunGuarded([this] { actSaveExecute(); }); });
    connect(ui->actClose, &QAction::triggered, this,
            [this] { ErrorDisplay::RunGuarded([this] { actCloseExecute(); }); });

    FKeyboard = std::make_unique<TKeyboardRules>(
        this, TKeyboardRules::TControls{ui->memSource, ui->rgoDistanceEuclidean, ui->rgoDistanceManhattan, ui->chkDots,
                                        ui->btnDraw, ui->Button1, ui->btnClose});
    FormCreate();
}

// The keyboard rules go first: QWidget's destructor still moves the focus
// while it releases the controls.
TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate()
{
    FGenerator.SetState(TRandomGenerator::StateFromClock());
    setWindowTitle(QStringLiteral("Quiltery Ver. 1.0"));
    ErrorDisplay::RunGuarded([this] {
        if (IsRegularFile(SourceFileName))
            ReadSourceFileIntoEditor();
    });
    lstSeeds.clear();
    FDecimalSeparator = SystemDecimalSeparator();
}

bool TfrmMain::KeepSourceText(TKeepFailure onFailure)
{
    try {
        const QString text = EditorText();
        if (!text.isEmpty())
            WriteSourceFile(SourceFileName, text, FSourceEncoding);
        return true;
    } catch (...) {
        const QString message = CurrentErrorMessage();
        if (onFailure == TKeepFailure::Ask)
            return ErrorDisplay::AskCloseAnyway(message);
        if (onFailure == TKeepFailure::Show)
            ErrorDisplay::ShowError(message);
        else
            std::fprintf(stderr, "quiltery: %s\n", ErrorDisplayText(message).toLocal8Bit().constData());
        return false;
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    FClosedWithTextKept = KeepSourceText();
    if (!FClosedWithTextKept) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmMain::FormDestroy()
{
    if (!FClosedWithTextKept)
        KeepSourceText(TKeepFailure::Show);
    lstSeeds.clear();
}

void TfrmMain::actDrawExecute()
{
    const TDrawingArea area{ui->imgMain->width(), ui->imgMain->height()};
    ReadSeeds(EditorText(), area, FDecimalSeparator, FGenerator, lstSeeds);
    if (!lstSeeds.empty())
        DrawPicture();
}

void TfrmMain::DrawPicture()
{
    try {
        Draw(FImage, ui->imgMain->width(), ui->imgMain->height(), lstSeeds, ui->rgoDistanceEuclidean->isChecked(),
             ui->chkDots->isChecked());
    } catch (...) {
        // What was painted before the failure stays in the picture, and shows
        // whenever the view is next repainted; no repaint is asked for.
        ShowImage();
        throw;
    }
    ShowImage();
    ui->imgMain->update();
}

void TfrmMain::ShowImage()
{
    // Draw may have made the image anew, so the Qt image is made again over
    // whatever memory it has now; it never outlives that memory.
    FPicture = FImage.IsNull() ? QImage()
                               : QImage(reinterpret_cast<const uchar *>(FImage.Row(0)), FImage.Width(), FImage.Height(),
                                        static_cast<qsizetype>(FImage.RowBytes()), QImage::Format_RGB32);
    ui->imgMain->setImage(FPicture);
}

void TfrmMain::actSaveExecute()
{
    // An empty file is no picture: an old one is kept rather than emptied.
    if (FImage.IsNull())
        throw EQuilteryError(QStringLiteral("There is nothing to save yet: press Draw first"));
    WriteFileReplacing(PictureFileName, [this](TByteSink &sink) { EncodeBmp(FImage, sink); });
    ErrorDisplay::ShowMessage(QStringLiteral("Saved as <voronoi.bmp>"));
}

void TfrmMain::actCloseExecute() { close(); }

QString TfrmMain::EditorText() const
{
    // The raw text keeps every character as typed (toPlainText would turn
    // no-break spaces into blanks); blocks are joined by U+2029.
    QString text = ui->memSource->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void TfrmMain::ReadSourceFileIntoEditor()
{
    const QString text = ReadSourceFile(SourceFileName, FSourceEncoding);
    if (text != EditorText())
        SetEditorText(text);
}

void TfrmMain::SetEditorText(const QString &crLfText)
{
    QString text = crLfText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui->memSource->setPlainText(text);
    // The editor cannot hold every character as it is (a paragraph separator
    // becomes a line break, for one). Rather than write a changed text back
    // at the end, it takes none of it.
    if (EditorText() != crLfText) {
        ui->memSource->clear();
        throw EQuilteryError(QStringLiteral("Text exceeds memo capacity"));
    }
}

void TfrmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        FDecimalSeparator = SystemDecimalSeparator();
    QWidget::changeEvent(event);
}

bool TfrmMain::focusNextPrevChild(bool next)
{
    FKeyboard->MoveFocus(next);
    return true;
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
    ui->pnlRight->setGeometry(w - PanelWidth, 0, PanelWidth, h);
    ui->imgMain->setGeometry(0, 0, std::max(0, w - PanelWidth), h);
    const int innerHeight = std::max(0, h - 2 * Bevel);
    const int innerWidth = PanelWidth - 2 * Bevel;
    ui->pnlRightBottom->setGeometry(Bevel, Bevel + innerHeight - BottomPanelHeight, innerWidth, BottomPanelHeight);
    ui->memSource->setGeometry(Bevel, Bevel, innerWidth, std::max(0, innerHeight - BottomPanelHeight));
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
    FKeyboard->FocusFirst();
}
