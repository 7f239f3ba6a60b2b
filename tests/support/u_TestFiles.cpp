/*
 * Gives tests a temporary working directory and whole-file reads and writes, and prints strings
 * and bytes for failure messages, with byte arrays cut after 64 bytes.
 */
#include "u_TestFiles.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

TWorkingFolder::TWorkingFolder() : FOldCurrent(QDir::currentPath())
{
    if (!FDir.isValid() || !QDir::setCurrent(FDir.path()))
        throw std::runtime_error("cannot make a temporary working folder");
    QFile::setPermissions(FDir.path(), QFile::Permissions(0x7777));
}

// Runs before the members are destroyed, so the process has left the folder by the time
// QTemporaryDir removes it; some systems refuse to delete a current directory.
TWorkingFolder::~TWorkingFolder() { QDir::setCurrent(FOldCurrent); }

QStringList TWorkingFolder::Entries() const
{
    return QDir(FDir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable " + QFile::encodeName(path) + '>';
    return file.readAll();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, since the count returned must equal the size asked
    // for.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << (bytes.size() > 64 ? bytes.left(64).toHex(' ').toStdString() + " ..." : bytes.toHex(' ').toStdString())
        << " (" << bytes.size() << " bytes)";
}
