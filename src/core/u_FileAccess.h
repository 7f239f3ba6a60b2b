#pragma once

#include <QByteArray>
#include <QString>

// The name resolved against the working directory, as the system does for a
// relative name; an absolute name is returned as it is.
QString FullPath(const QString &fileName);

// The system's description of an error code, without trailing control
// characters, blanks and full stops.
QString SystemErrorText(int errorCode);

// All bytes of a file. Throws EQuilteryError "Cannot open file "<full path>".
// <reason>" when it cannot be opened or read (a folder included).
QByteArray ReadWholeFile(const QString &fileName);

// All bytes from an open descriptor, such as standard input; `name` is what a
// failure's message calls the source.
QByteArray ReadAllFromDescriptor(int fd, const QString &name);

// Replaces (or creates) the file with exactly `bytes`, so that the old content
// survives any failure: the bytes go to a temporary file in the same folder,
// every write's count is checked, the data is flushed and synced, and only then
// is it renamed over the old file, whose permissions it keeps. On failure the
// temporary file is removed and EQuilteryError is thrown:
// - "Cannot create file "<full path>". <reason>" when the file cannot be created
//   or replaced (an existing file that is read-only or a folder, a folder that
//   is not writable, a working directory that is gone);
// - "Stream write error" when writing the bytes does not complete (a full disk).
void WriteFileReplacing(const QString &fileName, const QByteArray &bytes);

// Writes all of `bytes` to an open descriptor, such as standard output, going
// on after writes the system takes only in part. Throws EQuilteryError "Stream
// write error" when a write fails or takes nothing.
void WriteAllToDescriptor(int fd, const QByteArray &bytes);
