#pragma once

#include <QString>

// What a failure says to the user, in the one form both programs show.

// The message of the exception being handled; call it only inside a catch
// block. The program's own errors give their message as it stands, running
// out of memory gives "Out of memory", any other std::exception its what()
// in the locale's encoding, and anything else a fixed text.
QString CurrentErrorMessage();

// The text the error display shows for a failure's message: the message with
// "." appended when it is not empty and its last UTF-16 code unit is above
// U+002E. Messages that already end in ".", "-", "," or a blank stay as they are.
QString ErrorDisplayText(const QString &message);
