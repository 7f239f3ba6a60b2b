// Writes its standard input to a seed-text file through the same core writer
// the window uses at its end, so the write failure tests can run it with a
// failing disk preloaded. Usage: u_SourceWriteTool FILE [legacy|utf8|utf16le|utf16be]
// Prints the failure's message and exits 1 on failure.

#include "base/u_ErrorText.h"
#include "io/u_FileAccess.h"
#include "io/u_SourceFile.h"
#include "text/u_SourceText.h"

#include <QFile>

#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    std::optional<TTextEncoding> encoding;
    const QByteArray name = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (name == "utf8")
        encoding = TTextEncoding::Utf8;
    else if (name == "utf16le")
        encoding = TTextEncoding::Utf16LE;
    else if (name == "utf16be")
        encoding = TTextEncoding::Utf16BE;
    else if (name == "legacy")
        encoding = TTextEncoding::Legacy;
    try {
        const QString text = QString::fromUtf8(
            ReadAllFromDescriptor(STDIN_FILENO, TFileLabel::StandardStream(QStringLiteral("standard input"))));
        WriteSourceFile(QByteArray(argv[1]), text, encoding);
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorDisplayText(CurrentErrorMessage())));
        return 1;
    }
    return 0;
}
