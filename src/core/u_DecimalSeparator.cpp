/*
 * Empty and longer separator texts both fall back to the full stop.
 */
#include "u_DecimalSeparator.h"

QChar DecimalSeparatorFrom(QStringView localeSeparator)
{
    return localeSeparator.size() == 1 ? localeSeparator[0] : QChar(u'.');
}
