#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

// Turns SIGTERM, SIGHUP and SIGINT into a call on the event loop's thread, so
// a signal ends the window through the same path as its Close button (the
// seed text written, the user asked when that fails) instead of killing it.
// The handler only writes the signal's number into a pipe; the event loop
// reads it. A signal the program was started with ignored stays ignored.
// One object at a time; its signals go back to their default on destruction.
class TEndingSignals
{
public:
    explicit TEndingSignals(std::function<void()> onSignal);
    ~TEndingSignals();
    TEndingSignals(const TEndingSignals &) = delete;
    TEndingSignals &operator=(const TEndingSignals &) = delete;

private:
    std::function<void()> FOnSignal;
    std::unique_ptr<QSocketNotifier> FNotifier;
    int FPipe[2] = {-1, -1};
};
