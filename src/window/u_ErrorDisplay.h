#pragma once

#include <QString>

#include <functional>

// The one way failures and confirmations reach the user: modal message boxes
// captioned with the application title. Tests replace the boxes with their own
// recorders, so no test ever waits on a modal box.
namespace ErrorDisplay {

// Shows what a failure says: error icon, one OK button, the message with the
// error display's full-stop rule applied.
void ShowError(const QString &message);

// Shows a plain message: no icon, one OK button.
void ShowMessage(const QString &text);

// Shows what a failure to keep the seed text at closing says, with the
// window still on screen, and asks whether to close anyway (and lose the
// text) or go back to the editor; going back is the default, and Esc. Returns
// true for closing anyway.
bool AskCloseAnyway(const QString &message);

// Runs `step`; a failure that escapes it is shown with ShowError, and the
// program goes on after it. Returns whether the step ran to its end.
bool RunGuarded(const std::function<void()> &step);

// Receives the caption and the final text of each box instead of the screen.
using TSink = std::function<void(const QString &caption, const QString &text)>;
void ReplaceBoxes(TSink errorSink, TSink messageSink);
// Receives the caption and the text of each question instead of the screen,
// and answers it: true for closing anyway.
using TQuestionSink = std::function<bool(const QString &caption, const QString &text)>;
void ReplaceQuestions(TQuestionSink questionSink);
// Puts the boxes and the questions back on the screen.
void RestoreBoxes();

} // namespace ErrorDisplay
