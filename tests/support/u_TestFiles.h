#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Files and folders for tests of both kinds (GoogleTest and Qt Test).

// A fresh temporary folder that is made the working directory for the
// object's lifetime; the old working directory comes back afterwards. Anyone
// may work in it, so children that drop to the user nobody can too. Throws
// std::runtime_error when it cannot be made.
class TWorkingFolder
{
public:
    TWorkingFolder();
    ~TWorkingFolder();
    TWorkingFolder(const TWorkingFolder &) = delete;
    TWorkingFolder &operator=(const TWorkingFolder &) = delete;

    QString Path() const { return FDir.path(); }
    QString File(const QString &name) const { return FDir.filePath(name); }
    // Names of the folder's entries, sorted, without "." and "..".
    QStringList Entries() const;

private:
    QTemporaryDir FDir;
    QString FOldCurrent;
};

// A file's bytes, or "<unreadable NAME>" when it cannot be read, so that a
// comparison with the expected bytes fails and says why.
QByteArray ReadBytes(const QString &path);
// Creates or truncates the file with exactly `bytes`; throws std::runtime_error
// when it cannot.
void WriteBytes(const QString &path, const QByteArray &bytes);

// Lets GoogleTest print QStrings and QByteArrays in failure messages.
void PrintTo(const QString &text, std::ostream *os);
void PrintTo(const QByteArray &bytes, std::ostream *os);
