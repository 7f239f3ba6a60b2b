/*
 * Carries out one run from arguments to exit status. RunRender parses the options, answers --help
 * and --version itself and otherwise hands over to TRender, which reads the seeds and then either
 * lists them or draws and writes the picture. Failures travel as exceptions up to RunRender, which
 * alone turns them into a message and a status. The explanation object is shared by reading and
 * drawing: the parser fills it first, and the drawing then uses it to say which seeds lie outside
 * or own nothing.
 */
#include "u_RenderRun.h"

#include "u_QuotedName.h"
#include "u_RenderOptions.h"
#include "u_SeedExplanation.h"
#include "u_SeedListing.h"

#include "base/u_ErrorText.h"
#include "base/u_Errors.h"
#include "io/u_BmpEncoder.h"
#include "io/u_FileAccess.h"
#include "io/u_FileReplacement.h"
#include "io/u_PngEncoder.h"
#include "io/u_SvgEncoder.h"
#include "text/u_DecimalSeparator.h"
#include "text/u_SeedParser.h"
#include "text/u_SourceText.h"
#include "vector/u_VectorCells.h"

#include <QFile>

#include <optional>

namespace {

// A file really named "-" can still be reached as "./-".
bool FromStandardInput(const TRenderOptions &options) { return options.SeedFile == "-"; }

// A file failure as GNU tools word one: what could not be done, the file as
// the user typed it, and the system's reason.
QByteArray FileFailureText(const EFileError &error)
{
    // A failure in any step other than reading is worded as one of writing.
    const QByteArray what = error.Step() == TFileStep::Read ? "cannot read " : "cannot write ";
    const QByteArray file =
        error.Label().IsStream() ? error.Label().Stream.toLocal8Bit() : QuotedName(error.Label().Name);
    return what + file + ": " + error.Reason().toLocal8Bit();
}

// One run's work. It keeps references to the options and streams, which must outlive it, and its
// explanation gathers one entry per seed, so an object is good for a single Run.
class TRender
{
public:
    TRender(const TRenderOptions &options, const TRenderStreams &streams, TFillMethod method)
        : FOptions(options), FStreams(streams), FMethod(method),
          FExplanation(QFile::decodeName(options.SeedFile), options.Explain,
                       [&streams](const QString &line) { streams.Err(line.toLocal8Bit() + '\n'); })
    {}

    int Run()
    {
        QString text = SeedText();
        // The generator is made before reading because ReadSeeds draws from it for seeds without a
        // colour; the same text and --random-seed start from the same state each time.
        TRandomGenerator generator(FOptions.RandomSeed.value_or(TRandomGenerator::StateFromClock()));
        const QChar separator = FOptions.DecimalSeparator.value_or(SystemDecimalSeparator());
        const TDrawingArea area{FOptions.Width, FOptions.Height};
        TSeedList seeds;

        if (FOptions.ListSeeds) {
            // The seeds before a failing line are listed too.
            try {
                ReadSeeds(text, area, separator, generator, seeds, &FExplanation);
            } catch (...) {
                // ReadSeeds fills `seeds` as it goes, so what it had read before throwing is still
                // there to print. Rethrowing keeps the exit status that of a failure.
                FStreams.Out->Write(SeedListing(seeds));
                throw;
            }
            FStreams.Out->Write(SeedListing(seeds));
            // Checked after the listing is written here, but before drawing in the other branch,
            // so that a text without seeds never gets as far as the output file.
            RequireSeeds(seeds);
            // Finding the owners costs a fill of the whole picture, which is worth it only when
            // the result will be said.
            if (FExplanation.Speaks())
                ExplainWithoutDrawing(seeds);
            return RenderSuccess;
        }

        ReadSeeds(text, area, separator, generator, seeds, &FExplanation);
        // The text is twice the size of its file; a million seeds are tens
        // of megabytes of it, which the drawing has better use for.
        text = QString();
        RequireSeeds(seeds);
        DrawAndWrite(seeds);
        return RenderSuccess;
    }

private:
    // A text without a seed is a failure, whether it was to be listed or drawn.
    void RequireSeeds(const TSeedList &seeds) const
    {
        if (seeds.empty())
            throw EQuilteryError(QStringLiteral("No seed line could be read from %1")
                                     .arg(FromStandardInput(FOptions) ? QStringLiteral("standard input")
                                                                      : QFile::decodeName(FOptions.SeedFile)));
    }

    QString SeedText() const
    {
        const QByteArray bytes = FromStandardInput(FOptions) ? FStreams.ReadInput() : ReadWholeFile(FOptions.SeedFile);
        std::optional<TTextEncoding> encoding;
        return DecodeSourceText(bytes, encoding);
    }

    // Listing succeeds whether or not the picture could be drawn.
    void ExplainWithoutDrawing(const TSeedList &seeds)
    {
        // Stays empty when the fill throws. ExplainPicture then receives a null pointer and still
        // reports the seeds outside the picture, which needs only their positions.
        std::optional<std::vector<bool>> owns;
        try {
            owns = OwningSeeds(FindWinners(FOptions.Width, FOptions.Height, seeds, FOptions.Euclidean, FMethod),
                               seeds.size());
        } catch (...) {
            FExplanation.SayUnowned(CurrentErrorMessage());
        }
        FExplanation.ExplainPicture(seeds, FOptions.Width, FOptions.Height, owns ? &*owns : nullptr);
    }

    // Writes the output file, or standard output for "-".
    void WriteOutput(const std::function<void(TByteSink &)> &produce) const
    {
        if (FOptions.Output == "-")
            produce(*FStreams.Out);
        else
            WriteFileReplacing(FOptions.Output, produce);
    }

    // All formats explain the picture before anything is written. SVG is traced from the winners,
    // while PNG and BMP are encoded from a painted image.
    void DrawAndWrite(const TSeedList &seeds)
    {
        const TPictureFormat format = OutputFormat(FOptions);
        if (format == TPictureFormat::Svg) {
            // The winner raster is filled band by band as the tracing reads it.
            const TVectorDiagram cells =
                TraceCells(seeds, TFilledWinners(FOptions.Width, FOptions.Height, seeds, FOptions.Euclidean, FMethod),
                           FOptions.Euclidean, [&](const std::vector<bool> &owns) {
                               FExplanation.ExplainPicture(seeds, FOptions.Width, FOptions.Height, &owns);
                           });
            WriteOutput([&](TByteSink &sink) { EncodeSvg(cells, seeds, FExplanation.Lines(), FOptions.Dots, sink); });
            return;
        }
        TImage image;
        // With an explanation the winners are computed once and serve both it and the painting;
        // without one, Draw needs no separate owner list.
        if (FExplanation.Speaks()) {
            // The explanation needs the owners; the picture is painted from them.
            const TWinnerRaster winners =
                FindWinners(FOptions.Width, FOptions.Height, seeds, FOptions.Euclidean, FMethod);
            const std::vector<bool> owns = OwningSeeds(winners, seeds.size());
            FExplanation.ExplainPicture(seeds, FOptions.Width, FOptions.Height, &owns);
            PaintWinners(image, winners, seeds, FOptions.Dots);
        } else {
            Draw(image, FOptions.Width, FOptions.Height, seeds, FOptions.Euclidean, FOptions.Dots, FMethod);
        }
        if (format == TPictureFormat::Png)
            WriteOutput([&image](TByteSink &sink) { EncodePng(image, sink); });
        else
            WriteOutput([&image](TByteSink &sink) { EncodeBmp(image, sink); });
    }

    // References, not copies: both belong to RunRender or its caller. FExplanation holds a
    // callback that writes to the same streams.
    const TRenderOptions &FOptions;
    const TRenderStreams &FStreams;
    TFillMethod FMethod;
    TSeedExplanation FExplanation;
};

} // namespace

// Parsing has its own try block, so that status 2 can come only from the arguments. `options` is
// declared outside it because TRender refers to it throughout the run.
int RunRender(const QByteArrayList &arguments, const TRenderStreams &streams, TFillMethod method)
{
    TRenderOptions options;
    try {
        options = ParseRenderOptions(arguments);
    } catch (const ERenderUsage &usage) {
        streams.Err(RenderMessagePrefix + QByteArray(usage.what()) + '\n' + RenderUsage().toLocal8Bit() + '\n'
                    + RenderTryHelp + '\n');
        return RenderBadUsage;
    }
    try {
        // Help wins when both are given, and neither reads any seeds. Writing them inside this try
        // block makes a failing standard output a status 1 like any other failure.
        if (options.Help || options.Version) {
            streams.Out->Write((options.Help ? RenderHelp() : RenderVersion()).toLocal8Bit() + '\n');
            return RenderSuccess;
        }
        return TRender(options, streams, method).Run();
    } catch (const EFileError &error) {
        streams.Err(RenderMessagePrefix + FileFailureText(error) + '\n');
        return RenderFailure;
    } catch (...) {
        streams.Err(RenderMessagePrefix + ErrorDisplayText(CurrentErrorMessage()).toLocal8Bit() + '\n');
        return RenderFailure;
    }
}

int RunRender(const QStringList &arguments, const TRenderStreams &streams, TFillMethod method)
{
    return RunRender(Utf8Arguments(arguments), streams, method);
}
