// quiltery-render: turns a seed text into the picture the window would draw
// and save, from a terminal and without a display, using the same core. The
// run itself is the render library's; this is its process.

#include "u_RenderRun.h"

#include "io/u_FileAccess.h"

#include <QFile>

#include <clocale>
#include <csignal>
#include <cstdio>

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
    std::setlocale(LC_ALL, "");
    // A reader that goes away is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));

    TDescriptorSink standardOutput(STDOUT_FILENO);
    const TRenderStreams streams{
        [] { return ReadAllFromDescriptor(STDIN_FILENO, QStringLiteral("standard input")); }, &standardOutput,
        [](const QByteArray &message) {
            std::fwrite(message.constData(), 1, static_cast<std::size_t>(message.size()), stderr);
        }};
    return RunRender(arguments, streams, Method);
}
