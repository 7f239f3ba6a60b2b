#pragma once

#include "text/u_SourceText.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The seed-text file on disk: its bytes read or replaced through the file
// access of this layer, its text through the codec of the text layer.

// Reads a seed-text file (see DecodeSourceText); throws EFileError when it
// cannot be read.
QString ReadSourceFile(const QByteArray &fileName, std::optional<TTextEncoding> &encoding);

// Writes a seed-text file safely (see WriteFileReplacing and
// EncodeSourceText). Only a regular file (or a new one) is written: the seed
// text is kept, not handed to a device or a FIFO.
void WriteSourceFile(const QByteArray &fileName, const QString &text, std::optional<TTextEncoding> remembered);
