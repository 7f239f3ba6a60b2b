#include "u_ErrorDisplay.h"

#include "base/u_ErrorText.h"
#include "u_ApplicationTitle.h"

#include <QApplication>
#include <QMessageBox>

namespace ErrorDisplay {
namespace {

void ShowBox(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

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

QString Caption() { return ApplicationTitleOf(QCoreApplication::applicationFilePath()); }

} // namespace

void ShowError(const QString &message)
{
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

bool RunGuarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (...) {
        ShowError(CurrentErrorMessage());
    }
    return false;
}

void ReplaceBoxes(TSink errorSink, TSink messageSink)
{
    ErrorSink() = std::move(errorSink);
    MessageSink() = std::move(messageSink);
}

void RestoreBoxes() { ReplaceBoxes({}, {}); }

} // namespace ErrorDisplay
