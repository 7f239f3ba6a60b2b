#include "io/u_SourceFile.h"

#include "io/u_FileAccess.h"

QString ReadSourceFile(const QString &fileName, std::optional<TTextEncoding> &encoding)
{
    return DecodeSourceText(ReadWholeFile(fileName), encoding);
}

void WriteSourceFile(const QString &fileName, const QString &text, std::optional<TTextEncoding> remembered)
{
    WriteFileReplacing(fileName, EncodeSourceText(text, remembered));
}
