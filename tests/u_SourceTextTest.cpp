/*
 * Checks that source text survives the trip from bytes to characters and back. Decoding picks the
 * encoding from the byte order mark, stores it in the caller's optional and turns line breaks into
 * CR LF. Encoding takes that optional back and reports which encoding it really used, since it
 * changes when the text does not fit. The checks work on bytes in memory except the last, which
 * goes through a real file.
 */
#include "text/u_SourceText.h"
#include "base/u_Errors.h"
#include "io/u_SourceFile.h"
#include "text/u_Cp1252.h"

#include "u_TestFiles.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

struct FileCase
{
    const char *name;
    QByteArray bytes;
    TTextEncoding encoding;
    QString text;
};

void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }

class SourceFileTest : public testing::TestWithParam<FileCase>
{};

// Every encoding reads by its mark and, CR LF text given, writes back byte for byte.
TEST_P(SourceFileTest, ReadsByTheMarkAndWritesBackTheSameBytes)
{
    const FileCase &c = GetParam();
    std::optional<TTextEncoding> encoding;
    const QString text = DecodeSourceText(c.bytes, encoding);
    EXPECT_EQ(encoding, c.encoding);
    EXPECT_EQ(text, c.text);
    TTextEncoding written{};
    // The encoding found by decoding is passed on here, so the mark, which is not part of the
    // text, is written back.
    EXPECT_EQ(EncodeSourceText(text, encoding, &written), c.bytes);
    EXPECT_EQ(written, c.encoding);
}

// Without a mark the bytes are read as code page 1252. Only the first mark is taken off: a second
// one stays in the text as U+FEFF. Bytes the page leaves unassigned become the control characters
// of the same number, so they too can be written back. A file of just the mark is empty text but
// still UTF-8. The string with the zero is split because "\02" would be one octal escape, and its
// length is given since the zero would end it.
INSTANTIATE_TEST_SUITE_P(Encodings, SourceFileTest,
                         testing::Values(FileCase{"utf8", Hex("EFBBBF35302C35300D0AC3A9E282AC"), TTextEncoding::Utf8,
                                                  QStringLiteral("50,50\r\n\u00E9\u20AC")},
                                         FileCase{"utf8 mark twice", Hex("EFBBBFEFBBBF31"), TTextEncoding::Utf8,
                                                  QStringLiteral("\uFEFF1")},
                                         FileCase{"utf8 supplementary", Hex("EFBBBFF09D85A7"), TTextEncoding::Utf8,
                                                  QStringLiteral("\U0001D167")},
                                         FileCase{"utf16le", Hex("FFFE35002C0030000D000A00AC20"),
                                                  TTextEncoding::Utf16LE, QStringLiteral("5,0\r\n\u20AC")},
                                         FileCase{"utf16be", Hex("FEFF0035002C0030000D000A20AC"),
                                                  TTextEncoding::Utf16BE, QStringLiteral("5,0\r\n\u20AC")},
                                         FileCase{"utf16le lone surrogate", Hex("FFFE00D83100"), TTextEncoding::Utf16LE,
                                                  QString(QChar(0xD800)) + u'1'},
                                         FileCase{"cp1252", Hex("35302C35300D0A80E9FF"), TTextEncoding::Legacy,
                                                  QStringLiteral("50,50\r\n\u20AC\u00E9\u00FF")},
                                         FileCase{"cp1252 unassigned bytes", Hex("818D8F909D"), TTextEncoding::Legacy,
                                                  QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},
                                         FileCase{"cp1252 nul kept", Hex("3100320D0A"), TTextEncoding::Legacy,
                                                  QString::fromUtf16(u"1\0"
                                                                     "2\r\n",
                                                                     5)},
                                         FileCase{"mark only", Hex("EFBBBF"), TTextEncoding::Utf8, QString()},
                                         FileCase{"empty", QByteArray(), TTextEncoding::Legacy, QString()},
                                         FileCase{"ascii, no final break", QByteArray("1,2\r\n3,4"),
                                                  TTextEncoding::Legacy, QStringLiteral("1,2\r\n3,4")}));

TEST(Cp1252Test, EveryByteReadsAndWritesBackUnchanged)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = DecodeCp1252(all);
    ASSERT_EQ(text.size(), 256);
    // From 0x80 to 0x9F the page differs from Latin-1; from 0xA0 on, byte and code point are the
    // same.
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    EXPECT_EQ(text[0xA0], QChar(0x00A0));
    EXPECT_EQ(EncodeCp1252(text), all);
    // U+0100 has no place in the page, and the encoding fails rather than putting a substitute in
    // its place.
    EXPECT_FALSE(EncodeCp1252(QStringLiteral("a\u0100")));
}

TEST(SourceTextTest, LineBreaksBecomeCrLf)
{
    std::optional<TTextEncoding> encoding;
    // CR LF is one break, but LF CR is two, so "d\n\re" gets an empty line in the middle.
    EXPECT_EQ(DecodeSourceText(QByteArray("a\nb\rc\r\nd\n\re\r"), encoding),
              QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"));
    EXPECT_EQ(DecodeSourceText(Hex("FFFE0A000D000D00"), encoding), QStringLiteral("\r\n\r\n\r\n"))
        << "LF, then CR before CR, then CR";
    EXPECT_EQ(DecodeSourceText(QByteArray("\r\r\n\n1,2\r\n3,4\r\n"), encoding),
              QStringLiteral("\r\n\r\n\r\n1,2\r\n3,4\r\n"))
        << "a CR before CR LF, an LF after it; text between breaks as it stands";
}

TEST(SourceTextTest, InvalidUtf8FailsButTheEncodingIsRemembered)
{
    // After the mark, in order: a byte UTF-8 never uses, a sequence cut short, an overlong form of
    // '/', a surrogate, a code point above U+10FFFF, and a continuation byte with no lead.
    for (const QByteArray &bytes : {Hex("EFBBBF31FF"), Hex("EFBBBFC3"), Hex("EFBBBFC0AF"), Hex("EFBBBFEDA080"),
                                    Hex("EFBBBFF4908080"), Hex("EFBBBF80")}) {
        std::optional<TTextEncoding> encoding;
        try {
            DecodeSourceText(bytes, encoding);
            ADD_FAILURE() << "decoded " << bytes.toHex().toStdString();
        } catch (const EQuilteryError &error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page"));
        }
        EXPECT_EQ(encoding, TTextEncoding::Utf8);
    }
}

TEST(SourceTextTest, Utf16OfOddLengthIsRefusedRatherThanCut)
{
    std::optional<TTextEncoding> encoding;
    // Three bytes follow the mark: one whole unit and half of another.
    EXPECT_THROW(DecodeSourceText(Hex("FFFE310032"), encoding), EQuilteryError);
    EXPECT_EQ(encoding, TTextEncoding::Utf16LE);
}

TEST(SourceTextTest, TextTheLegacyPageCannotHoldIsWrittenAsUtf8)
{
    const QString text = QStringLiteral("50,50,#FF0000 \u0416\r\n");
    TTextEncoding written{};
    // U+0416 is not in code page 1252. The mark has to be written, as without it the next reading
    // would take the bytes for the legacy page.
    const QByteArray bytes = EncodeSourceText(text, std::nullopt, &written);
    EXPECT_EQ(written, TTextEncoding::Utf8);
    EXPECT_TRUE(bytes.startsWith(Hex("EFBBBF")));
    std::optional<TTextEncoding> encoding;
    EXPECT_EQ(DecodeSourceText(bytes, encoding), text);

    EXPECT_EQ(EncodeSourceText(QStringLiteral("\u00E9"), std::nullopt, &written), Hex("E9"));
    EXPECT_EQ(written, TTextEncoding::Legacy);
}

TEST(SourceTextTest, ALoneSurrogateIsNeverWrittenAsUtf8)
{
    const QString text = QStringLiteral("1,2 ") + QChar(0xDC00);
    // UTF-8 has no valid form for a lone surrogate, so even a remembered UTF-8 gives way to
    // UTF-16, which holds any 16-bit unit.
    for (const std::optional<TTextEncoding> remembered :
         {std::optional<TTextEncoding>(), std::optional(TTextEncoding::Utf8)}) {
        TTextEncoding written{};
        const QByteArray bytes = EncodeSourceText(text, remembered, &written);
        EXPECT_EQ(written, TTextEncoding::Utf16LE);
        std::optional<TTextEncoding> encoding;
        EXPECT_EQ(DecodeSourceText(bytes, encoding), text);
    }
    TTextEncoding written{};
    EncodeSourceText(QStringLiteral("\U0001D167"), TTextEncoding::Utf8, &written);
    EXPECT_EQ(written, TTextEncoding::Utf8) << "a pair is no lone surrogate";
}

TEST(SourceFileTest, ReadsAndWritesThroughTheFileSystem)
{
    TWorkingFolder folder;
    WriteBytes(folder.File(QStringLiteral("source.txt")), Hex("FEFF00310032"));
    std::optional<TTextEncoding> encoding;
    // The bare name must reach the file just written, so the working folder has to be the current
    // directory here.
    const QString text = ReadSourceFile("source.txt", encoding);
    EXPECT_EQ(text, QStringLiteral("12"));
    WriteSourceFile("source.txt", text + QStringLiteral("\r\n"), encoding);
    // The big-endian order is kept: the added line break is 000D 000A.
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("source.txt"))), Hex("FEFF00310032000D000A"));
}

} // namespace
