#pragma once

#include <QChar>
#include <QStringView>

// The decimal separator the parser uses for a locale's separator text: that
// character when it is exactly one UTF-16 code unit, else ".".
QChar DecimalSeparatorFrom(QStringView localeSeparator);

// The separator of the user's locale as the system reports it now (LC_ALL,
// LC_NUMERIC or LANG), through the rule above. Both programs read it here, so
// the renderer draws what the window draws for the same environment.
QChar SystemDecimalSeparator();
