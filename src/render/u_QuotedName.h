#pragma once

#include <QByteArray>

// A file name as GNU coreutils quote one in their messages (the shell-escape
// style of quote()): in single quotes, a single quote inside as '\'' (or the
// whole in double quotes when nothing else needs escaping), and each byte
// that is not a printable character of the locale's encoding as $'\NNN', so
// the name can be pasted back into a shell: 'caf'$'\351''.txt'. The bytes
// returned are for the terminal as they are.
QByteArray QuotedName(const QByteArray &name);
