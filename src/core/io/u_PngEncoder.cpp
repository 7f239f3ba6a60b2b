#include "io/u_PngEncoder.h"

#include "base/u_Errors.h"

#include <spng.h>

#include <exception>
#include <memory>
#include <vector>

namespace {

struct TContextFree
{
    void operator()(spng_ctx *context) const noexcept { spng_ctx_free(context); }
};

// What the encoder's output callback needs: the sink, and what it threw, to
// be thrown again once the C library has returned.
struct TStream
{
    TByteSink *Sink;
    std::exception_ptr Failure;
};

int WriteToSink(spng_ctx *, void *user, void *data, std::size_t length)
{
    auto *stream = static_cast<TStream *>(user);
    try {
        const TByteBlock block{static_cast<const char *>(data), length};
        stream->Sink->Write(std::span<const TByteBlock>(&block, 1));
        return 0;
    } catch (...) {
        stream->Failure = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

void Check(int status, const TStream &stream)
{
    if (stream.Failure)
        std::rethrow_exception(stream.Failure);
    if (status != 0 && status != SPNG_EOI)
        throw EQuilteryError(
            QStringLiteral("The PNG file could not be made: %1").arg(QString::fromUtf8(spng_strerror(status))));
}

// Measured on a 1920x1080 diagram of 1,000 seeds (docs/performance.md): rows
// without a filter compress best, since a cell's colour repeats every three
// bytes, and the adaptive choice of a filter per row costs more than zlib
// itself; level 3 is the last of zlib's fast levels (4 and up search lazily,
// about 30 % slower a run for a file 1 % smaller), so the PNG run stays close to
// the BMP run.
constexpr int CompressionLevel = 3;
constexpr int FilterChoice = SPNG_FILTER_CHOICE_NONE;

} // namespace

void EncodePng(const TImage &image, TByteSink &sink)
{
    if (image.IsNull())
        return;
    const std::unique_ptr<spng_ctx, TContextFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (context == nullptr)
        throw EQuilteryError(QuilteryMessages::outOfMemory());
    TStream stream{&sink, nullptr};
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(image.Width());
    header.height = static_cast<std::uint32_t>(image.Height());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    Check(spng_set_png_stream(context.get(), WriteToSink, &stream), stream);
    Check(spng_set_ihdr(context.get(), &header), stream);
    Check(spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, CompressionLevel), stream);
    Check(spng_set_option(context.get(), SPNG_FILTER_CHOICE, FilterChoice), stream);
    Check(spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
          stream);
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(image.Width()));
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        const TRGB32 *pixels = image.Row(y);
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            row[3 * static_cast<std::size_t>(x)] = pixels[x].R;
            row[3 * static_cast<std::size_t>(x) + 1] = pixels[x].G;
            row[3 * static_cast<std::size_t>(x) + 2] = pixels[x].B;
        }
        Check(spng_encode_row(context.get(), row.data(), row.size()), stream);
    }
}

QByteArray EncodePng(const TImage &image)
{
    TMemorySink sink;
    EncodePng(image, sink);
    return sink.Bytes();
}
