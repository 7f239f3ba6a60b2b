#pragma once

#include "io/u_ByteSink.h"
#include "io/u_FileError.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

struct TReplaceOptions
{
    // Refuse a name that leads to a device, a FIFO or a socket instead of
    // writing into it (a file the program keeps, which must never hang on a
    // FIFO without a reader).
    bool RegularFileOnly = false;
};

// Replaces (or creates) the file named by `fileName` (bytes, as the user gave
// them) with exactly what `produce` writes to the sink it is given, so that
// the old content survives any failure.
//
// The name is resolved once: its folder is opened, and every later step works
// relative to that descriptor, so no step looks the path up again. The new
// file is made in that folder without a name (O_TMPFILE; where the file system
// cannot, under a short unique name of its own), every write's count is
// checked, the data synced, and only then is it given a name and renamed over
// the old file.
//
// What is kept of the old file: its permissions without the set-user-ID,
// set-group-ID and sticky bits; its owner and group where the process may
// give them (root), else the group where the process belongs to it (and
// where it does not, the group bits grant no more than the old file gave
// everyone); its access ACL and its user extended attributes. The new file
// never grants more than the old one did.
//
// A symbolic link is followed, and its target replaced (the link stays),
// except in a world-writable sticky folder (such as /tmp), where a link is
// followed only when the follower or the folder's owner owns it, as the
// kernel's protected_symlinks rule has it; otherwise nothing is written. A
// hard link is not followed: the name gets the new file, the file's other
// names keep the old content. A name that leads to a device, a FIFO or a
// socket is written into directly, as a shell's redirection would (a FIFO
// waits for a reader), never replaced, unless RegularFileOnly refuses it.
//
// On failure (one of its own, or whatever `produce` throws) whatever the call
// created is removed and the error passes on; its own are EFileError:
// TFileStep::Create when the file cannot be created or replaced (an existing
// file that is read-only or a folder, a folder that is not writable or gone,
// the final rename), TFileStep::Write when the bytes cannot be written or
// synced (a full disk, a FIFO whose reader goes away).
void WriteFileReplacing(const QByteArray &fileName, const std::function<void(TByteSink &)> &produce,
                        const TReplaceOptions &options = {});

// The same for bytes already in memory.
void WriteFileReplacing(const QByteArray &fileName, QByteArrayView bytes, const TReplaceOptions &options = {});
