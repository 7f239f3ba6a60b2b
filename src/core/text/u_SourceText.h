#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// How a seed-text file was encoded: by its byte-order mark, else Windows-1252.
enum class TTextEncoding { Legacy, Utf8, Utf16LE, Utf16BE };

// The encoding that the first bytes announce, and how many bytes its mark takes.
TTextEncoding DetectEncoding(QByteArrayView bytes, qsizetype &markLength);

// Every CR LF, lone CR and lone LF made one CR LF.
QString NormaliseLineBreaks(QStringView text);

// The text of a seed-text file's bytes, with CR LF line breaks. `encoding` is
// set as soon as the mark has been examined, so it is set even when decoding
// then fails. Throws EQuilteryError "No mapping for the Unicode character
// exists in the target multi-byte code page" for invalid UTF-8, and for UTF-16
// with an odd number of bytes, which no text can hold.
QString DecodeSourceText(QByteArrayView bytes, std::optional<TTextEncoding> &encoding);

// The bytes for writing `text` back: its mark, if the encoding has one, then the
// text, nothing added. With no encoding remembered it is Windows-1252. Text that
// Windows-1252 cannot hold is written as UTF-8 with its mark rather than lose
// characters; `written`, if given, receives the encoding actually used.
QByteArray EncodeSourceText(const QString &text, std::optional<TTextEncoding> remembered,
                            TTextEncoding *written = nullptr);
