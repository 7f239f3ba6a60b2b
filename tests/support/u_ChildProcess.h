#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The one way tests run something in a child process: a function of the test
// itself (forked), or a program (forked, then executed). Either way the child
// reads `Input` on its standard input, and what it writes to standard output
// and standard error comes back whole.
struct TChildOptions
{
    QByteArray Input;
    // A child of root becomes the user nobody first, since root may read and
    // write any file.
    bool AsNobody = false;
    // With a value >= 0 the child cannot write files beyond that many bytes,
    // and SIGXFSZ is ignored, so a write past it fails as on a full disk.
    long long FileSizeLimit = -1;
    // Set in the child's environment before it runs.
    std::vector<std::pair<QByteArray, QByteArray>> Environment;
};

struct TChildResult
{
    // The exit status, 128 + the signal's number when a signal ended it, or -1
    // when it could not be started or was still running after a minute.
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs `body` in a forked child; its result is the exit status.
TChildResult RunInChild(const std::function<int()> &body, const TChildOptions &options = {});

// Runs a program (found through PATH when the name has no slash) in a child.
TChildResult RunProgram(const QString &program, const QStringList &arguments, const TChildOptions &options = {});

// Runs `action` in a forked child and says how it ended: "ok", or the message
// of the EQuilteryError it threw, or what became of the child otherwise.
std::string OutcomeInChild(const std::function<void()> &action, const TChildOptions &options = {});
