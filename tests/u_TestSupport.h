#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <string>

// Lets GoogleTest print QStrings and QByteArrays in failure messages.
void PrintTo(const QString &text, std::ostream *os);
void PrintTo(const QByteArray &bytes, std::ostream *os);

// A fresh temporary folder that is made the working directory for the
// fixture's lifetime; the old working directory comes back afterwards.
class TWorkingFolder
{
public:
    TWorkingFolder();
    ~TWorkingFolder();
    TWorkingFolder(const TWorkingFolder &) = delete;
    TWorkingFolder &operator=(const TWorkingFolder &) = delete;

    QString path() const { return FDir.path(); }
    QString file(const QString &name) const { return FDir.filePath(name); }
    // Names of the folder's entries, sorted, without "." and "..".
    QStringList entries() const;

private:
    QTemporaryDir FDir;
    QString FOldCurrent;
};

QByteArray ReadBytes(const QString &path);
void WriteBytes(const QString &path, const QByteArray &bytes);

// Runs `body` in a forked child process and returns what it wrote to `report`
// (a failure's message, say) and its exit status. With `unprivileged`, a child
// of root first becomes the user nobody, since root may write read-only files;
// with `fileSizeLimit` >= 0 the child cannot write files beyond that size (and
// SIGXFSZ is ignored, so a write past it fails as on a full disk).
struct TChildResult
{
    int status = -1;
    std::string report;
};
TChildResult RunInChild(const std::function<int(std::string &report)> &body, bool unprivileged,
                        long long fileSizeLimit = -1);
