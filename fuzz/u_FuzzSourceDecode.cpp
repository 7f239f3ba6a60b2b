// Decoding a seed-text file of any bytes, after each byte-order mark or none;
// whatever decodes writes back and reads again as the same text.

#include "base/u_Errors.h"
#include "text/u_SourceText.h"

#include "u_FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QByteArray marks[] = {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE"),
                                       QByteArray("\xFE\xFF")};
    // The first byte chooses the mark, so an empty input has nothing to decode.
    if (size == 0)
        return 0;
    // A first byte of 5 picks entry 1, the UTF-8 mark; the remaining bytes follow it unchanged.
    const QByteArray bytes =
        marks[data[0] % 4] + QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    std::optional<TTextEncoding> encoding;
    QString text;
    try {
        text = DecodeSourceText(bytes, encoding);
    } catch (const EQuilteryError &) {
        // The encoding must be set even when decoding throws.
        if (!encoding)
            FuzzFailure("a failed read left no encoding");
        return 0;
    }
    // Equal counts mean that every line feed follows a carriage return: "a\nb" has 1 against 0 and
    // fails.
    if (text.contains(QChar(u'\n')) && text.count(QChar(u'\n')) != text.count(QStringLiteral("\r\n")))
        FuzzFailure("a line feed without its carriage return");

    TTextEncoding written{};
    const QByteArray encoded = EncodeSourceText(text, encoding, &written);
    std::optional<TTextEncoding> again;
    if (DecodeSourceText(encoded, again) != text)
        FuzzFailure("the text did not survive writing and reading");
    // Compared with the encoding the writer reports having used, which need not be the one it was
    // asked for.
    if (again != written)
        FuzzFailure("the file reads back in another encoding than it was written");
    return 0;
}
