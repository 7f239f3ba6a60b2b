// The field split and the number reader on any line.

#include "text/u_FieldSplit.h"
#include "text/u_NumberReader.h"

#include "u_FuzzInput.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput input(data, size);
    const auto separator = QChar(input.Take<char16_t>());
    const QString line = input.RestAsUtf16();

    const QStringList fields = SplitFields(line);
    qsizetype length = 0;
    for (const QString &field : fields)
        length += field.size();
    // Splitting may drop characters but never add any.
    if (length > line.size())
        FuzzFailure("the fields hold more than the line");
    // A line starting with NUL is exempt, whether or not it yields fields.
    if (line.isEmpty() != fields.isEmpty() && !line.startsWith(QChar(u'\0')))
        FuzzFailure("only an empty line has no fields");

    for (const QString &field : fields) {
        // Each field is read with both usual separators and with one arbitrary code unit from the
        // input.
        for (const QChar sep : {QChar(u'.'), QChar(u','), separator}) {
            const std::optional<double> value = ReadNumber(field, sep);
            // A refused field passes; only an accepted value has to be finite and within the
            // limit.
            if (value && !(std::isfinite(*value) && std::fabs(*value) <= 1.7e308))
                FuzzFailure("an accepted number out of range");
        }
    }
    return 0;
}
