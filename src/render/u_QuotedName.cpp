/*
 * Writes a name as one shell word from adjoining pieces: single-quoted runs, \' for each
 * apostrophe and $'\ooo' for each byte not to be shown. The locale decides whether bytes from 0x80
 * up are tried as UTF-8 or escaped outright.
 */
#include "u_QuotedName.h"

#include <QChar>

#include <clocale>
#include <cstdio>

#include <langinfo.h>

namespace {

bool LocaleIsUtf8()
{
    // This reads the process's current locale, which is "C" until setlocale changes it.
    const char *codeset = ::nl_langinfo(CODESET);
    return codeset
           && (QByteArray(codeset).compare("UTF-8", Qt::CaseInsensitive) == 0
               || QByteArray(codeset).compare("utf8", Qt::CaseInsensitive) == 0);
}

// The length of the printable UTF-8 character at `at`, or 0 for a byte to
// escape (invalid, overlong, a surrogate, a control or unassigned character).
int PrintableUtf8(const QByteArray &name, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(name[at]);
    const int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    // Checked before the later bytes are read, so a character cut off at the name's end is
    // escaped.
    if (length == 0 || at + length > name.size())
        return 0;
    // The mask keeps the lead byte's payload: E2 82 AC starts as 2 and becomes 0x20AC.
    char32_t code = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(name[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    // Indexed by length: E0 80 AF decodes to 0x2F, below 0x800, so it is refused as overlong.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return QChar::isPrint(code) ? length : 0;
}

} // namespace

QByteArray QuotedName(const QByteArray &name)
{
    const bool utf8 = LocaleIsUtf8();
    // The name in pieces: runs to show as they are, and bytes to escape.
    QByteArray quoted;
    bool inQuotes = false;
    bool escaped = false;
    bool quote = false;
    bool special = false; // what double quotes would not keep as it is
    for (qsizetype i = 0; i < name.size();) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const int printable = byte >= 0x20 && byte < 0x7F ? 1 : byte >= 0x80 && utf8 ? PrintableUtf8(name, i) : 0;
        if (printable == 0) {
            if (inQuotes) {
                quoted += '\'';
                inQuotes = false;
            }
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            // Each escape closes its own quotes, so a digit that follows cannot join the octal
            // number.
            quoted += "$'" + QByteArray(octal) + '\'';
            escaped = true;
            ++i;
            continue;
        }
        // Single quotes cannot hold an apostrophe, so the run is closed first.
        if (byte == '\'') {
            quote = true;
            if (inQuotes) {
                quoted += '\'';
                inQuotes = false;
            }
            quoted += "\\'";
            ++i;
            continue;
        }
        special = special || byte == '"' || byte == '$' || byte == '`' || byte == '\\';
        if (!inQuotes) {
            quoted += '\'';
            inQuotes = true;
        }
        quoted += name.mid(i, printable);
        i += printable;
    }
    if (inQuotes)
        quoted += '\'';
    // it's becomes "it's", but a'$b stays 'a'\''$b', since double quotes would expand the $.
    if (quote && !escaped && !special)
        return '"' + name + '"';
    // An empty name still has to appear as a word.
    return quoted.isEmpty() ? QByteArray("''") : quoted;
}
