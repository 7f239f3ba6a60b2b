#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Windows-1252, the legacy code page of seed-text files on every system. Its
// five unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for the C1
// controls of the same value, so every byte sequence decodes, and encodes back
// to the same bytes.
QString DecodeCp1252(QByteArrayView bytes);

// The text in Windows-1252, or nothing when it holds a character the code page
// cannot represent.
std::optional<QByteArray> EncodeCp1252(QStringView text);
