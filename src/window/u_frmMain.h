#pragma once

#include "base/u_RandomColor.h"
#include "base/u_TSeed.h"
#include "raster/u_Image.h"
#include "text/u_SourceText.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class TfrmMain;
}
class TKeyboardRules;

// The program's one window: the seed editor, the metric and marks choices, the
// three actions and the picture. It is a switchboard: the parser, the raster,
// the export and the seed-text files live in the core, the keyboard rules in
// TKeyboardRules, and the window hands them its controls' state.
class TfrmMain : public QWidget
{
    Q_OBJECT

public:
    // Creates the window from its design and runs FormCreate: seeds the
    // generator, sets the caption, reads "source.txt" from the working folder.
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // What KeepSourceText does when the text cannot be written: ask whether
    // to close anyway (the window still on screen), show the error, or, with
    // no display left to show it on, print it on standard error.
    enum class TKeepFailure { Ask, Show, Print };

    // Writes the editor's text to "source.txt" when it holds at least one
    // character. Returns whether the window may close: the text was kept,
    // there was none, or (when asked) the user chose to close anyway.
    bool KeepSourceText(TKeepFailure onFailure = TKeepFailure::Ask);

    // The end of the program's life: releases the seeds. Where the window
    // was not closed through its close event (which keeps the seed text
    // first), it writes the editor's text as KeepSourceText does, showing a
    // failure and passing over it. Run once, after the window has been
    // hidden.
    void FormDestroy();

    // The editor's whole text with CR LF line breaks, as the parser and the
    // file writer see it.
    QString EditorText() const;

    // The picture of the last drawing (null before the first), as the view
    // gets it: the same memory as the image Save writes, not a copy.
    const QImage &Picture() const { return FPicture; }

    // The process's generator of seed colours; tests set its state.
    TRandomGenerator &Generator() { return FGenerator; }
    QChar DecimalSeparator() const { return FDecimalSeparator; }
    const TSeedList &Seeds() const { return lstSeeds; }

protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Every close (the Close button, Esc, the title bar, a signal) keeps the
    // seed text first; a close the user takes back is ignored.
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void actDrawExecute();
    void actSaveExecute();
    void actCloseExecute();

    // Paints the diagram of lstSeeds (at least one) into the picture at the
    // view's current size, with the chosen metric and marks, and shows it.
    void DrawPicture();
    // Shows the image as it is now: after a drawing, or what a failed one left.
    void ShowImage();
    void PlaceControls();
    void ReadSourceFileIntoEditor();
    void SetEditorText(const QString &crLfText);

    std::unique_ptr<Ui::TfrmMain> ui;
    std::unique_ptr<TKeyboardRules> FKeyboard;
    // What Draw paints and Save writes, and a Qt image over its pixels.
    TImage FImage;
    QImage FPicture;
    TSeedList lstSeeds;
    TRandomGenerator FGenerator;
    QChar FDecimalSeparator = QChar(u'.');
    std::optional<TTextEncoding> FSourceEncoding;
    bool FPlaced = false;
    // The last close event kept the seed text (or the user let it go).
    bool FClosedWithTextKept = false;
};
