#pragma once

#include "base/u_Errors.h"

#include <QByteArray>
#include <QString>

#include <utility>

// What a file failure names: a file by the bytes that were handed to the
// system (never decoded on the way), or a standard stream by a description
// ("standard input").
struct TFileLabel
{
    QByteArray Name;
    QString Stream;

    static TFileLabel File(QByteArray name) { return {std::move(name), {}}; }
    static TFileLabel StandardStream(QString description) { return {{}, std::move(description)}; }
    bool IsStream() const { return !Stream.isEmpty(); }
};

// The step a file failure happened at.
enum class TFileStep {
    Read,   // opening or reading an existing file
    Create, // creating or replacing one: opening it, its folder, the rename
    Write,  // writing its bytes, syncing them
};

// A failure of a file or a stream, with everything a program needs to word it
// its own way. Message() is the window's wording, which names the full path
// (the name resolved against the working folder when the failure happened):
// "Cannot open file "<path>". <reason>", "Cannot create file "<path>".
// <reason>", or "Stream write error" for a write.
class EFileError : public EQuilteryError
{
public:
    // `errorCode` is the system's (errno); `reason`, when given, is said
    // instead of the system's text for it.
    EFileError(TFileStep step, TFileLabel label, int errorCode, const QString &reason = {});

    TFileStep Step() const { return FStep; }
    const TFileLabel &Label() const { return FLabel; }
    // Why it failed, as the system says it (SystemErrorText) or as given.
    const QString &Reason() const { return FReason; }

private:
    EFileError(TFileStep step, TFileLabel label, QString reason);

    TFileStep FStep;
    TFileLabel FLabel;
    QString FReason;
};

// The system's description of an error code, without trailing control
// characters, blanks and full stops; "Unknown error" never: a code of 0 (a
// write that took nothing) is described as such.
QString SystemErrorText(int errorCode);

// The name resolved against the working folder as the system resolves a
// relative name, for messages; an absolute name is returned as it is, and so
// is any name when the working folder has no path (it was removed).
QByteArray ResolvedName(const QByteArray &name);
