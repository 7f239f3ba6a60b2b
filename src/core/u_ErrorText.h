#pragma once

#include <QString>

// The text the error display shows for a failure's message: the message with
// "." appended when it is not empty and its last UTF-16 code unit is above
// U+002E. Messages that already end in ".", "-", "," or a blank stay as they are.
QString ErrorDisplayText(const QString &message);
