#include "base/u_FreedMemory.h"

#include <malloc.h>

void ReturnFreedMemory()
{
    // Trims every arena, not only the main one, and releases whole free
    // pages inside them as well as at their tops.
    malloc_trim(0);
}
