#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The window's keyboard and focus rules, which Qt gives a dialog but not a
// plain top-level widget: the tab cycle (the editor, the chosen distance item,
// the check box and the three buttons, round again), arrows that move between
// the two distance items (choosing the one reached) and round the five
// controls of the bottom panel, Enter and Esc outside the editor (Enter presses
// the focused button or else Draw, Esc presses Close, only with no Shift, Ctrl
// or Alt held), and the heavier frame on the button Enter would press. The
// editor keeps Enter for a plain line break and Esc for nothing.
class TKeyboardRules : public QObject
{
public:
    struct TControls
    {
        QPlainTextEdit *Editor;
        QRadioButton *FirstItem;
        QRadioButton *SecondItem;
        QCheckBox *Check;
        QPushButton *DefaultButton;
        QPushButton *OtherButton;
        QPushButton *CancelButton;
    };

    // Watches the controls of `window`; they must outlive this object.
    TKeyboardRules(QWidget *window, const TControls &controls);
    ~TKeyboardRules() override;

    // Moves the focus one step along the tab cycle; the window's
    // focusNextPrevChild hands its Tab and Shift+Tab here.
    void MoveFocus(bool forward);

    // The first activation: the focus goes to the editor.
    void FocusFirst();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> TabCycle() const;
    QRadioButton *ChosenItem() const;
    // The button Enter presses with the focus on `focus`, or none (the editor).
    QPushButton *EnterTarget(QWidget *focus) const;
    void UpdateDefaultButton();
    bool ArrowKey(QWidget *focus, int key);

    QWidget *FWindow;
    TControls FControls;
    QMetaObject::Connection FFocusWatch;
};
