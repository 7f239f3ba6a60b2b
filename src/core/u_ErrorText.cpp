/*
 * Compares code units: "failed" gains a full stop, "(failed)" does not.
 */
#include "u_ErrorText.h"

QString ErrorDisplayText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}
