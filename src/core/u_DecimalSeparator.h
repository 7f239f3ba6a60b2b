#pragma once

#include <QChar>
#include <QStringView>

// The decimal separator the parser uses for a locale's separator text: that
// character when it is exactly one UTF-16 code unit, else ".".
QChar DecimalSeparatorFrom(QStringView localeSeparator);
