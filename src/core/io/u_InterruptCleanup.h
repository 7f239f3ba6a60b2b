#pragma once

#include <csignal>

// A replacement gives its new file a name in the target's folder for a moment
// (from the link of the unnamed file to the rename over the old one), or for
// the whole write where the file system cannot make unnamed files. A program
// that must leave no such name behind when it is interrupted calls
// RemoveTemporaryNamesOnSignals once, early: from then on SIGINT, SIGTERM and
// SIGHUP remove the name a replacement has armed, and then end the process
// by the same signal, so its status is the conventional 128 + the signal.
void RemoveTemporaryNamesOnSignals();

// The signals that end a run, held back from the calling thread while the
// object lives, so that a name and its arming come into being together.
// Other threads must hold them back for good (the worker threads do).
class TEndingSignalsHeld
{
public:
    TEndingSignalsHeld();
    ~TEndingSignalsHeld();
    TEndingSignalsHeld(const TEndingSignalsHeld &) = delete;
    TEndingSignalsHeld &operator=(const TEndingSignalsHeld &) = delete;

private:
    sigset_t FOld;
};

// The ending signals as a set, for threads that hold them back for good.
sigset_t EndingSignals();

// Makes `name` in the folder `folder` (a descriptor) the one a signal
// removes. One name at a time: while another replacement has one armed, this
// returns false and the name is left to the replacement's own clean-up.
bool ArmTemporaryName(int folder, const char *name);
// Forgets the armed name, after it was renamed or removed.
void DisarmTemporaryName();
