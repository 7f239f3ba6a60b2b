#pragma once

#include "io/u_ByteSink.h"
#include "io/u_FileError.h"

#include <QByteArray>
#include <cstdint>

// Files are named by bytes, exactly as the user gave them: a relative name is
// handed to the system as it is, so it is looked up in the process's working
// folder, and no name is decoded or re-encoded on the way. Only messages
// decode a name, for display.

// All bytes of a file. Throws EFileError (TFileStep::Read) when it cannot be
// opened or read, a folder included.
QByteArray ReadWholeFile(const QByteArray &fileName);

// All bytes from an open descriptor, such as standard input; `label` is what
// a failure names.
QByteArray ReadAllFromDescriptor(int fd, const TFileLabel &label);

// Whether the name leads (through any symbolic links) to a regular file.
bool IsRegularFile(const QByteArray &fileName);

// A sink on an open descriptor, such as standard output: writes go on after
// the system takes them only in part; one that fails or takes nothing throws
// EFileError (TFileStep::Write) for `label`.
class TDescriptorSink final : public TByteSink
{
public:
    TDescriptorSink(int descriptor, TFileLabel label) : FDescriptor(descriptor), FLabel(std::move(label)) {}
    using TByteSink::Write;
    void Write(std::span<const TByteBlock> blocks) override;

private:
    void WriteBlocks(std::span<const TByteBlock> blocks);

    int FDescriptor;
    TFileLabel FLabel;
    // How many bytes were written, and how many of them the system was asked
    // to start writing out, from where the sink began (the file's start, for
    // the files it writes).
    std::uint64_t FWritten = 0, FFlushed = 0;
};
