/*
 * Turns a whole file's bytes into seed text and back, passing the encoding through the caller.
 */
#include "io/u_SourceFile.h"

#include "io/u_FileAccess.h"
#include "io/u_FileReplacement.h"

QString ReadSourceFile(const QByteArray &fileName, std::optional<TTextEncoding> &encoding)
{
    return DecodeSourceText(ReadWholeFile(fileName), encoding);
}

void WriteSourceFile(const QByteArray &fileName, const QString &text, std::optional<TTextEncoding> remembered)
{
    TReplaceOptions options;
    options.RegularFileOnly = true;
    // The argument is encoded before the call begins, so a throw there leaves the old file
    // untouched.
    WriteFileReplacing(fileName, EncodeSourceText(text, remembered), options);
}
