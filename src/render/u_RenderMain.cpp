// quiltery-render: turns a seed text into the picture the window would draw
// and save, from a terminal and without a display, using the same core.

#include "u_RenderOptions.h"
#include "u_SeedExplanation.h"
#include "u_SeedListing.h"

#include "u_BmpEncoder.h"
#include "u_DecimalSeparator.h"
#include "u_ErrorText.h"
#include "u_Errors.h"
#include "u_FileAccess.h"
#include "u_PngEncoder.h"
#include "u_Raster.h"
#include "u_SeedParser.h"
#include "u_SourceText.h"
#include "u_SvgEncoder.h"
#include "u_VectorCells.h"

#include <QFile>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include <unistd.h>

namespace {

enum ExitStatus { Success = 0, Failure = 1, BadUsage = 2 };

#ifdef QUILTERY_REFERENCE_RASTER
constexpr TFillMethod Method = TFillMethod::Reference;
#else
constexpr TFillMethod Method = TFillMethod::Fastest;
#endif

bool FromStandardInput(const TRenderOptions &options)
{
    return options.SeedFile == u"-";
}

QString SeedText(const TRenderOptions &options)
{
    const QByteArray bytes = FromStandardInput(options)
                                 ? ReadAllFromDescriptor(STDIN_FILENO, QStringLiteral("standard input"))
                                 : ReadWholeFile(options.SeedFile);
    std::optional<TTextEncoding> encoding;
    return DecodeSourceText(bytes, encoding);
}

// Writes the output file, or standard output for "-".
void WriteOutput(const QString &output, const std::function<void(TByteSink &)> &produce)
{
    if (output == u"-") {
        TDescriptorSink standardOutput(STDOUT_FILENO);
        produce(standardOutput);
    } else {
        WriteFileReplacing(output, produce);
    }
}

void DrawAndWrite(const TRenderOptions &options, const TSeedList &seeds, const TSeedExplanation &explanation)
{
    const TPictureFormat format = OutputFormat(options);
    if (format == TPictureFormat::Svg) {
        const TWinnerRaster winners = FindWinners(options.Width, options.Height, seeds, options.Euclidean, Method);
        explanation.ExplainPicture(seeds, options.Width, options.Height, &winners);
        const TVectorDiagram cells = TraceCells(seeds, winners, options.Euclidean);
        WriteOutput(options.Output,
                    [&](TByteSink &sink) { EncodeSvg(cells, seeds, explanation.Lines(), options.Dots, sink); });
        return;
    }
    QImage image;
    if (explanation.Speaks()) {
        // The explanation needs the owners; the picture is painted from them.
        const TWinnerRaster winners = FindWinners(options.Width, options.Height, seeds, options.Euclidean, Method);
        explanation.ExplainPicture(seeds, options.Width, options.Height, &winners);
        PaintWinners(image, winners, seeds, options.Dots);
    } else {
        Draw(image, options.Width, options.Height, seeds, options.Euclidean, options.Dots, Method);
    }
    if (format == TPictureFormat::Png)
        WriteOutput(options.Output, [&image](TByteSink &sink) { sink.Write(EncodePng(image)); });
    else
        WriteOutput(options.Output, [&image](TByteSink &sink) { EncodeBmp(image, sink); });
}

int Run(const TRenderOptions &options)
{
    const QString text = SeedText(options);
    TRandomGenerator generator(options.RandomSeed.value_or(TRandomGenerator::StateFromClock()));
    const QChar separator = options.DecimalSeparator.value_or(SystemDecimalSeparator());
    const TDrawingArea area{options.Width, options.Height};
    TSeedList seeds;
    TSeedExplanation explanation(options.SeedFile, options.Explain);

    if (options.ListSeeds) {
        // The seeds before a failing line are listed too.
        TDescriptorSink standardOutput(STDOUT_FILENO);
        try {
            ReadSeeds(text, area, separator, generator, seeds, &explanation);
        } catch (...) {
            standardOutput.Write(SeedListing(seeds));
            throw;
        }
        standardOutput.Write(SeedListing(seeds));
        if (explanation.Speaks() && !seeds.empty()) {
            // Listing succeeds whether or not the picture could be drawn.
            std::optional<TWinnerRaster> winners;
            try {
                winners = FindWinners(options.Width, options.Height, seeds, options.Euclidean, Method);
            } catch (...) {
                explanation.SayUnowned(CurrentErrorMessage());
            }
            explanation.ExplainPicture(seeds, options.Width, options.Height, winners ? &*winners : nullptr);
        }
        return Success;
    }

    ReadSeeds(text, area, separator, generator, seeds, &explanation);
    if (seeds.empty())
        throw EQuilteryError(QStringLiteral("No seed line could be read from %1")
                                 .arg(FromStandardInput(options) ? QStringLiteral("standard input") : options.SeedFile));
    DrawAndWrite(options, seeds, explanation);
    return Success;
}

} // namespace

int main(int argc, char *argv[])
{
    std::setlocale(LC_ALL, "");
    // A reader that goes away is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));

    TRenderOptions options;
    try {
        options = ParseRenderOptions(arguments);
    } catch (const ERenderUsage &usage) {
        std::fprintf(stderr, "quiltery-render: %s\n%s\n", usage.what(), qPrintable(RenderUsage()));
        return BadUsage;
    }
    if (options.Help) {
        std::printf("%s\n", qPrintable(RenderHelp()));
        return Success;
    }
    if (options.Version) {
        std::printf("%s\n", qPrintable(RenderVersion()));
        return Success;
    }

    try {
        return Run(options);
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorDisplayText(CurrentErrorMessage())));
        return Failure;
    }
}
