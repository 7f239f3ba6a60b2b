// quiltery-render: turns a seed text into the picture the window would draw
// and save, from a terminal and without a display, using the same core. The
// run itself is the render library's; this is its process.

#include "u_RenderRun.h"

#include "io/u_FileAccess.h"
#include "io/u_InterruptCleanup.h"

#include <clocale>
#include <csignal>
#include <cstdio>

#include <malloc.h>

#include <unistd.h>

namespace {

#ifdef QUILTERY_REFERENCE_RASTER
constexpr TFillMethod Method = TFillMethod::Reference;
#else
constexpr TFillMethod Method = TFillMethod::Fastest;
#endif

} // namespace

int main(int argc, char *argv[])
{
    // One run, then the process ends: memory freed by one phase of the vector
    // cells stays with the process for the next, instead of going back to
    // the system and being faulted in afresh (a page fault costs 5 to 15 us
    // on the machines measured; docs/performance.md).
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    std::setlocale(LC_ALL, "");
    // A reader that goes away ends the run quietly, as it does coreutils';
    // an interruption removes the name a half-written picture has.
    std::signal(SIGPIPE, SIG_DFL);
    RemoveTemporaryNamesOnSignals();

    // Names reach the system as the bytes they were given as.
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));

    TDescriptorSink standardOutput(STDOUT_FILENO, TFileLabel::StandardStream(QStringLiteral("standard output")));
    const TRenderStreams streams{
        [] {
            return ReadAllFromDescriptor(STDIN_FILENO, TFileLabel::StandardStream(QStringLiteral("standard input")));
        },
        &standardOutput,
        [](const QByteArray &message) {
            std::fwrite(message.constData(), 1, static_cast<std::size_t>(message.size()), stderr);
        }};
    return RunRender(arguments, streams, Method);
}
