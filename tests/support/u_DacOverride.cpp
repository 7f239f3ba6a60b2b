/*
 * Clears two bits of the effective capability set through the raw capget and capset calls, and
 * writes the saved set back when the object ends. The permitted set is left alone, and FChanged
 * makes the destructor do nothing unless the clearing succeeded.
 */
#include "u_DacOverride.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool GetCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

TWithoutDacOverride::TWithoutDacOverride()
{
    __user_cap_data_struct data[2]{};
    if (!GetCaps(data))
        return;
    FSavedEffective[0] = data[0].effective;
    FSavedEffective[1] = data[1].effective;
    // The bits are numbers 1 and 2, so the mask is 6 and lies wholly in the first word.
    constexpr unsigned dacBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if ((data[0].effective & dacBits) == 0)
        return;
    data[0].effective &= ~dacBits;
    FChanged = SetCaps(data);
}

TWithoutDacOverride::~TWithoutDacOverride()
{
    if (!FChanged)
        return;
    __user_cap_data_struct data[2]{};
    if (!GetCaps(data))
        return;
    // Still permitted, so they can be made effective again.
    data[0].effective = FSavedEffective[0];
    data[1].effective = FSavedEffective[1];
    SetCaps(data);
}
