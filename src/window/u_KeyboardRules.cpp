/*
 * Filters the key presses of seven controls before the controls see them. TabCycle supplies the
 * order that MoveFocus walks and that ArrowKey walks without its first entry, both wrapping round
 * at the ends. EnterTarget names the button for Enter, and UpdateDefaultButton marks that same
 * button, so the frame and the key agree. The mark is renewed whenever the application's focus
 * changes.
 */
#include "u_KeyboardRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Qt reports the main key as Key_Return and the keypad's as Key_Enter.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

bool IsArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

TKeyboardRules::TKeyboardRules(QWidget *window, const TControls &controls) : FWindow(window), FControls(controls)
{
    // The casts give the braced list a single element type, which the loop needs to compile.
    for (QWidget *control :
         {static_cast<QWidget *>(controls.Editor), static_cast<QWidget *>(controls.FirstItem),
          static_cast<QWidget *>(controls.SecondItem), static_cast<QWidget *>(controls.Check),
          static_cast<QWidget *>(controls.DefaultButton), static_cast<QWidget *>(controls.OtherButton),
          static_cast<QWidget *>(controls.CancelButton)})
        control->installEventFilter(this);
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { UpdateDefaultButton(); });
}

TKeyboardRules::~TKeyboardRules()
{
    // The window's controls may already be going; no focus change may reach them.
    disconnect(FFocusWatch);
}

QRadioButton *TKeyboardRules::ChosenItem() const
{
    // With neither item checked the first one stands in, so the tab cycle has exactly one distance
    // entry.
    return FControls.SecondItem->isChecked() ? FControls.SecondItem : FControls.FirstItem;
}

QList<QWidget *> TKeyboardRules::TabCycle() const
{
    return {FControls.Editor,        ChosenItem(),          FControls.Check,
            FControls.DefaultButton, FControls.OtherButton, FControls.CancelButton};
}

void TKeyboardRules::MoveFocus(bool forward)
{
    const QList<QWidget *> cycle = TabCycle();
    QWidget *focus = QApplication::focusWidget();
    // The focus may sit on the item that is not chosen, which the cycle lacks; the step then
    // starts from the chosen one.
    if (focus == FControls.FirstItem || focus == FControls.SecondItem)
        focus = ChosenItem();
    const qsizetype at = cycle.indexOf(focus);
    const qsizetype count = cycle.size();
    // Adding count - 1 steps back without a negative remainder: from the editor, (0 + 5) % 6 = 5,
    // the last button. A focus outside the cycle goes to the editor in both directions.
    const qsizetype target = at < 0 ? 0 : (at + (forward ? 1 : count - 1)) % count;
    cycle[target]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TKeyboardRules::FocusFirst()
{
    FControls.Editor->setFocus(Qt::ActiveWindowFocusReason);
    // Called directly because setFocus causes no focus change when the editor already has the
    // focus.
    UpdateDefaultButton();
}

QPushButton *TKeyboardRules::EnterTarget(QWidget *focus) const
{
    // isAncestorOf holds only within one window, so a focus inside a dialog opened over this one
    // gives no button either.
    if (focus == FControls.Editor || focus == nullptr || !FWindow->isAncestorOf(focus))
        return nullptr;
    if (auto *button = qobject_cast<QPushButton *>(focus))
        return button;
    return FControls.DefaultButton;
}

void TKeyboardRules::UpdateDefaultButton()
{
    QPushButton *target = EnterTarget(QApplication::focusWidget());
    for (QPushButton *button : {FControls.DefaultButton, FControls.OtherButton, FControls.CancelButton})
        button->setDefault(button == target);
}

// Arrows between the two distance items, choosing the one reached, and round
// the bottom panel's five controls; false when the key is not one of these.
bool TKeyboardRules::ArrowKey(QWidget *focus, int key)
{
    // Any arrow swaps the two items, whatever its direction, so arrows do not lead out of the
    // pair.
    if (focus == FControls.FirstItem || focus == FControls.SecondItem) {
        QRadioButton *other = focus == FControls.FirstItem ? FControls.SecondItem : FControls.FirstItem;
        other->setChecked(true);
        other->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Leaves out the editor, so five entries remain: Right on the last button gives (4 + 1) % 5 =
    // 0, the chosen item.
    const QList<QWidget *> panel = TabCycle().mid(1);
    const qsizetype at = panel.indexOf(focus);
    if (at < 0)
        return false;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    const qsizetype count = panel.size();
    panel[(at + (forward ? 1 : count - 1)) % count]->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TKeyboardRules::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keypad Enter carries KeypadModifier, which would otherwise fail the test for no modifiers
    // below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;

    if (watched == FControls.Editor) {
        if (IsEnter(key->key())) {
            // One plain line break, whatever is held: never a U+2028 line separator.
            FControls.Editor->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        return key->key() == Qt::Key_Escape; // the editor keeps Esc, and does nothing with it
    }

    auto *focus = qobject_cast<QWidget *>(watched);
    if (IsEnter(key->key()) || key->key() == Qt::Key_Escape) {
        QPushButton *button = key->key() == Qt::Key_Escape ? FControls.CancelButton : EnterTarget(focus);
        // A hidden or disabled button is not clicked, yet the key is still used up.
        if (modifiers == Qt::NoModifier && button && button->isVisible() && button->isEnabled())
            button->click();
        return true; // with Shift, Ctrl or Alt held no button is pressed
    }
    // With Alt held, or when ArrowKey does not know the control, the key goes on to the control
    // itself.
    if (IsArrow(key->key()) && !(modifiers & Qt::AltModifier) && ArrowKey(focus, key->key()))
        return true;
    return QObject::eventFilter(watched, event);
}
