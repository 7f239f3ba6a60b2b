/*
 * Sends errors, messages and the closing question either to a replacement function or to a modal
 * box. The three sinks start out empty, and an empty std::function tests as false, which is what
 * selects the box. RunGuarded turns an exception into a ShowError call, so it takes the same
 * route.
 */
#include "u_ErrorDisplay.h"

#include "base/u_ErrorText.h"
#include "u_ApplicationTitle.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ErrorDisplay {
namespace {

void ShowBox(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

// Built on first use, so it is ready whenever the first caller comes, even during static
// initialisation.
TSink &ErrorSink()
{
    static TSink sink;
    return sink;
}

TSink &MessageSink()
{
    static TSink sink;
    return sink;
}

TQuestionSink &QuestionSink()
{
    static TQuestionSink sink;
    return sink;
}

QString Caption() { return ApplicationTitleOf(QCoreApplication::applicationFilePath()); }

} // namespace

void ShowError(const QString &message)
{
    // The text is finished before the route is chosen, so a sink receives exactly what the box
    // would show.
    const QString text = ErrorDisplayText(message);
    if (ErrorSink())
        ErrorSink()(Caption(), text);
    else
        ShowBox(QMessageBox::Critical, Caption(), text);
}

void ShowMessage(const QString &text)
{
    if (MessageSink())
        MessageSink()(Caption(), text);
    else
        ShowBox(QMessageBox::NoIcon, Caption(), text);
}

bool AskCloseAnyway(const QString &message)
{
    const QString text = ErrorDisplayText(message)
                         + QStringLiteral("\n\nThe seed text is not saved. Close anyway and lose it, or go back to "
                                          "the editor?");
    if (QuestionSink())
        return QuestionSink()(Caption(), text);
    QMessageBox box(QMessageBox::Critical, Caption(), text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *close = box.addButton(QStringLiteral("Close Anyway"), QMessageBox::DestructiveRole);
    QPushButton *back = box.addButton(QStringLiteral("Back to Editor"), QMessageBox::RejectRole);
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    // Every way out of the box except this one button counts as going back.
    return box.clickedButton() == close;
}

bool RunGuarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (...) {
        // Fetched inside the handler, while the exception is still the current one.
        ShowError(CurrentErrorMessage());
    }
    return false;
}

void ReplaceBoxes(TSink errorSink, TSink messageSink)
{
    // Both sinks are replaced together; an empty argument brings that kind of box back.
    ErrorSink() = std::move(errorSink);
    MessageSink() = std::move(messageSink);
}

void ReplaceQuestions(TQuestionSink questionSink) { QuestionSink() = std::move(questionSink); }

void RestoreBoxes()
{
    ReplaceBoxes({}, {});
    ReplaceQuestions({});
}

} // namespace ErrorDisplay
