#pragma once

#include "ui_u_frmMain.h"

#include "u_RandomColor.h"
#include "u_SourceText.h"
#include "u_TSeed.h"

#include <QWidget>

#include <optional>

// The program's one window: the seed editor, the metric and marks choices, the
// three actions and the picture. It is a switchboard: the parser, the raster,
// the export and the seed-text files live in the core, and the window only
// hands them its controls' state.
class TfrmMain : public QWidget
{
    Q_OBJECT

public:
    // Creates the window from its design and runs FormCreate: seeds the
    // generator, sets the caption, reads "source.txt" from the working folder.
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The end of the program's life: writes the editor's text to "source.txt"
    // when it holds at least one character, then releases the seeds. Run once,
    // after the window has been hidden; failures are shown and passed over.
    void FormDestroy();

    // Paints the diagram of lstSeeds (at least one) into imgMain at its current
    // size, with the chosen metric and marks, and asks for a repaint.
    void Draw();

    // The editor's whole text with CR LF line breaks, as the parser and the
    // file writer see it.
    QString EditorText() const;

    // The process's generator of seed colours; tests set its state.
    TRandomGenerator &Generator() { return FGenerator; }
    QChar DecimalSeparator() const { return FDecimalSeparator; }
    const TSeedList &Seeds() const { return lstSeeds; }

    Ui::TfrmMain ui;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    void actDrawExecute();
    void actSaveExecute();
    void actCloseExecute();

    void BindButton(QPushButton *button, QAction *action);
    void PlaceControls();
    void ReadSourceFileIntoEditor();
    void SetEditorText(const QString &crLfText);
    void ReadDecimalSeparator();
    // The controls Tab visits, in order, and the five of pnlRightBottom among them.
    QList<QWidget *> TabCycle() const;
    QList<QWidget *> BottomPanelCycle() const;
    QRadioButton *ChosenDistanceItem() const;
    // The push button Enter presses with the focus on `focus`, or none (the editor).
    QPushButton *EnterTarget(QWidget *focus) const;
    void UpdateDefaultButton();

    TSeedList lstSeeds;
    TRandomGenerator FGenerator;
    QChar FDecimalSeparator = QChar(u'.');
    std::optional<TTextEncoding> FSourceEncoding;
    bool FPlaced = false;
    QMetaObject::Connection FFocusWatch;
};
