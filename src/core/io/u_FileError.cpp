/*
 * Words file failures when the exception is built, so the message keeps the path and reason as
 * they stood then. The public constructor settles the reason, and the private one composes the
 * message from it.
 */
#include "io/u_FileError.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>

#include <unistd.h>

namespace {

QString FileMessage(TFileStep step, const TFileLabel &label, const QString &reason)
{
    // Label and reason are left out here; callers still get them from Label() and Reason().
    if (step == TFileStep::Write)
        return QStringLiteral("Stream write error");
    const QString shown = label.IsStream() ? label.Stream : QFile::decodeName(ResolvedName(label.Name));
    return QStringLiteral("%1 file \"%2\". %3")
        .arg(step == TFileStep::Read ? QStringLiteral("Cannot open") : QStringLiteral("Cannot create"), shown, reason);
}

} // namespace

EFileError::EFileError(TFileStep step, TFileLabel label, int errorCode, const QString &reason)
    : EFileError(step, std::move(label), reason.isEmpty() ? SystemErrorText(errorCode) : reason)
{}

// The base is initialised first, so the message is composed before label and reason are moved
// from.
EFileError::EFileError(TFileStep step, TFileLabel label, QString reason)
    : EQuilteryError(FileMessage(step, label, reason)), FStep(step), FLabel(std::move(label)),
      FReason(std::move(reason))
{}

QString SystemErrorText(int errorCode)
{
    if (errorCode == 0)
        return QStringLiteral("The system took none of the bytes");
    QString text = QString::fromLocal8Bit(std::strerror(errorCode));
    while (!text.isEmpty()
           && (text.back().category() == QChar::Other_Control || text.back() == u' ' || text.back() == u'.'))
        text.chop(1);
    return text;
}

QByteArray ResolvedName(const QByteArray &name)
{
    if (name.startsWith('/'))
        return name;
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return name;
    QByteArray path(buffer);
    // In the root folder the path is already "/", so "a" gives "/a", not "//a".
    if (!path.endsWith('/'))
        path += '/';
    return path + name;
}
