/*
 * Turns the bytes of a text file into a QString and back. Reading looks for a byte-order mark,
 * decodes what follows it with the matching decoder and then unifies the line breaks. Writing
 * settles on an encoding first, moving to another when the text does not fit, and puts that
 * encoding's mark in front. The functions share no state: the encoding found on reading goes out
 * to the caller, who passes it in again for writing.
 */
#include "text/u_SourceText.h"

#include "base/u_Errors.h"
#include "text/u_Cp1252.h"

#include <QStringDecoder>

namespace {

QString NoMapping()
{
    return QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
}

constexpr char Utf8Mark[] = "\xEF\xBB\xBF";
constexpr char Utf16LEMark[] = "\xFF\xFE";
constexpr char Utf16BEMark[] = "\xFE\xFF";

QString DecodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        throw EQuilteryError(NoMapping());
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Through unsigned char, since a negative char would sign-extend over the other byte: E9
        // 00 in little-endian order must give U+00E9, not U+FFE9.
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = bigEndian ? static_cast<char16_t>(first << 8 | second) : static_cast<char16_t>(second << 8 | first);
    }
    return text;
}

QByteArray EncodeUtf16(QStringView text, bool bigEndian)
{
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const auto high = static_cast<char>(c >> 8);
        const auto low = static_cast<char>(c & 0xFFu);
        bytes[2 * i] = bigEndian ? high : low;
        bytes[2 * i + 1] = bigEndian ? low : high;
    }
    return bytes;
}

QString DecodeUtf8Strictly(QByteArrayView bytes)
{
    // Stateless, so a sequence cut off at the end is an error too; and an
    // initial U+FEFF after our own mark is text, not a second mark to drop.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw EQuilteryError(NoMapping());
    return text;
}

bool HasUnpairedSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A high surrogate with a low one right after it is a pair, and both are stepped over. A
        // surrogate met in any other way, such as a high one at the very end, is unpaired.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(c))
            return true;
    }
    return false;
}

} // namespace

TTextEncoding DetectEncoding(QByteArrayView bytes, qsizetype &markLength)
{
    // The view of a char array stops before its terminating zero, so just the mark's own bytes are
    // compared.
    if (bytes.startsWith(QByteArrayView(Utf8Mark))) {
        markLength = 3;
        return TTextEncoding::Utf8;
    }
    if (bytes.startsWith(QByteArrayView(Utf16LEMark))) {
        markLength = 2;
        return TTextEncoding::Utf16LE;
    }
    if (bytes.startsWith(QByteArrayView(Utf16BEMark))) {
        markLength = 2;
        return TTextEncoding::Utf16BE;
    }
    markLength = 0;
    return TTextEncoding::Legacy;
}

QString NormaliseLineBreaks(QStringView text)
{
    // What lies between lone CRs and LFs is copied as it stands, a text whose
    // breaks are all CR LF in one piece.
    QString out;
    out.reserve(text.size() + text.size() / 16);
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A CR LF stays in the run still to be copied, and the extra step keeps its LF from being
        // taken for a lone one. In "a\nb\r\nc" the LF at 1 sends out "a" and a CR LF and sets
        // `copied` to 2; "b\r\nc" then follows in one piece after the loop.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            out.append(text.sliced(copied, i - copied));
            out += QStringLiteral("\r\n");
            copied = i + 1;
        }
    }
    out.append(text.sliced(copied));
    return out;
}

QString DecodeSourceText(QByteArrayView bytes, std::optional<TTextEncoding> &encoding)
{
    qsizetype markLength = 0;
    encoding = DetectEncoding(bytes, markLength);
    const QByteArrayView body = bytes.sliced(markLength);
    QString text;
    switch (*encoding) {
    case TTextEncoding::Utf8: text = DecodeUtf8Strictly(body); break;
    case TTextEncoding::Utf16LE: text = DecodeUtf16(body, false); break;
    case TTextEncoding::Utf16BE: text = DecodeUtf16(body, true); break;
    case TTextEncoding::Legacy: text = DecodeCp1252(body); break;
    }
    return NormaliseLineBreaks(text);
}

QByteArray EncodeSourceText(const QString &text, std::optional<TTextEncoding> remembered, TTextEncoding *written)
{
    TTextEncoding encoding = remembered.value_or(TTextEncoding::Legacy);
    QByteArray bytes;
    // The order of these two tests matters: a text the code page refuses moves from Legacy to
    // UTF-8 here, and a lone surrogate moves it on to UTF-16LE below. The switch and `written`
    // must see the final choice.
    if (encoding == TTextEncoding::Legacy) {
        if (std::optional<QByteArray> legacy = EncodeCp1252(text))
            bytes = std::move(*legacy);
        else
            encoding = TTextEncoding::Utf8;
    }
    // UTF-8 has no form for a lone surrogate; UTF-16 keeps it as it is.
    if (encoding == TTextEncoding::Utf8 && HasUnpairedSurrogate(text))
        encoding = TTextEncoding::Utf16LE;
    switch (encoding) {
    case TTextEncoding::Legacy: break;
    case TTextEncoding::Utf8: bytes = QByteArray(Utf8Mark) + text.toUtf8(); break;
    case TTextEncoding::Utf16LE: bytes = QByteArray(Utf16LEMark) + EncodeUtf16(text, false); break;
    case TTextEncoding::Utf16BE: bytes = QByteArray(Utf16BEMark) + EncodeUtf16(text, true); break;
    }
    if (written)
        *written = encoding;
    return bytes;
}
