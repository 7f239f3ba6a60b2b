/*
 * Rewrites its by-value copy in place, so the length never changes.
 */
#include "u_CaseNames.h"

#include <cctype>

std::string CaseName(std::string description)
{
    for (char &ch : description) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return description;
}
