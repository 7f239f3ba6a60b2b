#pragma once

#include "text/u_SourceText.h"

#include <QString>

#include <optional>

// The seed-text file on disk: its bytes read or replaced through the file
// access of this layer, its text through the codec of the text layer.

// Reads a seed-text file (see DecodeSourceText); throws EQuilteryError with
// "Cannot open file ..." when it cannot be read.
QString ReadSourceFile(const QString &fileName, std::optional<TTextEncoding> &encoding);

// Writes a seed-text file safely (see WriteFileReplacing and EncodeSourceText).
void WriteSourceFile(const QString &fileName, const QString &text, std::optional<TTextEncoding> remembered);
