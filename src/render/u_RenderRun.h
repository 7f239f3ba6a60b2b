#pragma once

#include "io/u_ByteSink.h"
#include "raster/u_Raster.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>

#include <functional>

// Where one run of quiltery-render reads and writes: the process's standard
// streams in the program, memory in tests.
struct TRenderStreams
{
    // All of standard input; throws EQuilteryError when it cannot be read.
    std::function<QByteArray()> ReadInput;
    // Standard output: listings, --help, and the picture for "-o -".
    TByteSink *Out = nullptr;
    // Takes one message for standard error, its line break included.
    std::function<void(const QByteArray &)> Err;
};

// The exit statuses --help documents.
enum TRenderStatus { RenderSuccess = 0, RenderFailure = 1, RenderBadUsage = 2 };

// What begins every message of the renderer's own on standard error, as GNU
// programs do; the explanations of lines are FILE:LINE:COLUMN: instead. And
// the line that ends a usage error.
inline const QByteArray RenderMessagePrefix = QByteArrayLiteral("quiltery-render: ");
inline const QByteArray RenderTryHelp = QByteArrayLiteral("Try 'quiltery-render --help' for more information.");

// One whole run of quiltery-render on the arguments after the program's name:
// reads the options (bad usage: the message, the usage line and where to find
// help, status 2), the seed text, and draws and writes the picture, lists the
// seeds, or prints the help or the version. A failure is reported as the error
// display words it after RenderMessagePrefix (a file's failure as GNU tools
// word one: "cannot write 'out.png': No space left on device"), with status
// 1, and no file is written; a text without a seed is such a failure, also
// for a listing.
// `method` chooses the fill: the reference fill only for timing the program
// against it.
int RunRender(const QByteArrayList &arguments, const TRenderStreams &streams,
              TFillMethod method = TFillMethod::Fastest);
// The same for arguments given as text, which is encoded as UTF-8.
int RunRender(const QStringList &arguments, const TRenderStreams &streams, TFillMethod method = TFillMethod::Fastest);
