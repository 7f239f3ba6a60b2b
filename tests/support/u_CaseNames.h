#pragma once

#include <string>

// A case's description as a name for a parameterised test: every character
// other than an ASCII letter or digit becomes '_'.
std::string CaseName(std::string description);
