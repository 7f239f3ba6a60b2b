#pragma once

#include "io/u_ByteSink.h"

#include <QByteArray>
#include <QString>

#include <functional>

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

// Replaces (or creates) the file with exactly what `produce` writes to the
// sink it is given, so that the old content survives any failure: the bytes go
// to a temporary file in the same folder, every write's count is checked, the
// data is synced, and only then is it renamed over the old file, whose
// permissions it keeps, and its owner and group where the process may give
// them (root). A symbolic link is followed: its target is replaced and the
// link stays. A hard link is not: the name gets the new file, and the file's
// other names keep the old content. A name that leads to a device, a FIFO or
// a socket is written into directly, as a shell's redirection would (a FIFO
// waits for a reader), never replaced. On failure (one of its own, or
// whatever `produce` throws) the temporary file is removed and the error
// passes on; its own are EQuilteryError:
// - "Cannot create file "<full path>". <reason>" when the file cannot be created
//   or replaced (an existing file that is read-only or a folder, a folder that
//   is not writable, a working directory that is gone);
// - "Stream write error" when writing the bytes does not complete (a full disk,
//   a FIFO whose reader goes away).
void WriteFileReplacing(const QString &fileName, const std::function<void(TByteSink &)> &produce);

// The same for bytes already in memory.
void WriteFileReplacing(const QString &fileName, QByteArrayView bytes);

// A sink on an open descriptor, such as standard output: writes go on after
// the system takes them only in part; one that fails or takes nothing throws
// EQuilteryError "Stream write error".
class TDescriptorSink final : public TByteSink
{
public:
    explicit TDescriptorSink(int descriptor) : FDescriptor(descriptor) {}
    using TByteSink::Write;
    void Write(std::span<const TByteBlock> blocks) override;

private:
    int FDescriptor;
};
