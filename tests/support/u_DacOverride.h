#pragma once

// While alive, the process's effective capabilities lack CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH, so even root is refused the files it has no permission
// for, as a user would be. Nothing changes for a process without them.
class TWithoutDacOverride
{
public:
    TWithoutDacOverride();
    ~TWithoutDacOverride();
    TWithoutDacOverride(const TWithoutDacOverride &) = delete;
    TWithoutDacOverride &operator=(const TWithoutDacOverride &) = delete;

private:
    unsigned FSavedEffective[2] = {0, 0};
    bool FChanged = false;
};
