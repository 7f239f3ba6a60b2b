/*
 * Reduces a locale's separator text to one character, with a full stop as fallback.
 */
#include "text/u_DecimalSeparator.h"

#include <QLocale>

QChar DecimalSeparatorFrom(QStringView localeSeparator)
{
    return localeSeparator.size() == 1 ? localeSeparator[0] : QChar(u'.');
}

QChar SystemDecimalSeparator() { return DecimalSeparatorFrom(QLocale::system().decimalPoint()); }
