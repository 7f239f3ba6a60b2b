#pragma once

#include <QString>

// The caption of every message box: the program file's name without its folder,
// cut at its first full stop, its first character kept and the rest in lower
// case ("/opt/Quiltery.exe" gives "Quiltery").
QString ApplicationTitleOf(const QString &programPath);
