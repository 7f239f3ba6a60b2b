// quiltery-render: turns a seed text into the picture the window would draw
// and save, from a terminal and without a display, using the same core.

#include "u_RenderOptions.h"

#include "u_BmpEncoder.h"
#include "u_DecimalSeparator.h"
#include "u_ErrorText.h"
#include "u_Errors.h"
#include "u_FileAccess.h"
#include "u_PngEncoder.h"
#include "u_Raster.h"
#include "u_SeedParser.h"
#include "u_SourceText.h"

#include <QFile>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <new>

#include <unistd.h>

namespace {

enum ExitStatus { Success = 0, Failure = 1, BadUsage = 2 };

// The separator of LC_NUMERIC as the environment sets it.
QChar LocaleDecimalSeparator()
{
    const lconv *conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr)
        return QChar(u'.');
    return DecimalSeparatorFrom(QString::fromLocal8Bit(conventions->decimal_point));
}

void WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EQuilteryError(QuilteryMessages::streamWriteError());
        done += n;
    }
}

// One line per seed: "X Y #RRGGBB FACTOR", the factor in the shortest form
// that reads back to the same double.
QByteArray SeedListing(const TSeedList &seeds)
{
    QByteArray out;
    for (const TSeed &seed : seeds) {
        char factor[64];
        const auto result = std::to_chars(factor, factor + sizeof factor, seed.Factor());
        const TColor c = seed.Color();
        const uint rgb = uint{RedByte(c)} << 16 | uint{GreenByte(c)} << 8 | uint{BlueByte(c)};
        out += QByteArray::number(seed.Coo().X) + ' ' + QByteArray::number(seed.Coo().Y) + " #"
               + QByteArray::number(rgb, 16).rightJustified(6, '0').toUpper() + ' '
               + QByteArray(factor, result.ptr - factor) + '\n';
    }
    return out;
}

bool WantsPng(const QString &output)
{
    return output.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
}

int Run(const TRenderOptions &options)
{
    const bool fromStandardInput = options.SeedFile == u"-";
    const QByteArray bytes = fromStandardInput ? ReadAllFromDescriptor(STDIN_FILENO, QStringLiteral("standard input"))
                                               : ReadWholeFile(options.SeedFile);
    std::optional<TTextEncoding> encoding;
    const QString text = DecodeSourceText(bytes, encoding);

    TRandomGenerator generator(options.RandomSeed.value_or(TRandomGenerator::StateFromClock()));
    const QChar separator = options.DecimalSeparator.value_or(LocaleDecimalSeparator());
    const TDrawingArea area{options.Width, options.Height};
    TSeedList seeds;

    if (options.ListSeeds) {
        try {
            ReadSeeds(text, area, separator, generator, seeds);
        } catch (const EQuilteryError &) {
            WriteAll(STDOUT_FILENO, SeedListing(seeds));
            throw;
        }
        WriteAll(STDOUT_FILENO, SeedListing(seeds));
        return Success;
    }

    ReadSeeds(text, area, separator, generator, seeds);
    if (seeds.empty()) {
        std::fprintf(stderr, "quiltery-render: no seed line could be read from %s\n",
                     fromStandardInput ? "standard input" : qPrintable(options.SeedFile));
        return Failure;
    }

    QImage image;
#ifdef QUILTERY_REFERENCE_RASTER
    DrawReference(image, options.Width, options.Height, seeds, options.Euclidean, options.Dots);
#else
    Draw(image, options.Width, options.Height, seeds, options.Euclidean, options.Dots);
#endif
    if (options.Output == u"-") {
        WriteAll(STDOUT_FILENO, EncodeBmp(image));
    } else {
        WriteFileReplacing(options.Output, WantsPng(options.Output) ? EncodePng(image) : EncodeBmp(image));
    }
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
        std::printf("%s\n", qPrintable(RenderUsage()));
        return Success;
    }

    try {
        return Run(options);
    } catch (const EQuilteryError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorDisplayText(error.message())));
        return Failure;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorDisplayText(QuilteryMessages::outOfMemory())));
        return Failure;
    }
}
