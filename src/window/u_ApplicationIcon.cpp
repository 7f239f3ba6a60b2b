/*
 * Gathers one picture per size folder under :/icons into a fallback icon for the theme lookup.
 */
#include "u_ApplicationIcon.h"

#include <QDir>

QIcon ApplicationIcon()
{
    QIcon builtIn;
    for (const QString &size : QDir(QStringLiteral(":/icons")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        builtIn.addFile(QStringLiteral(":/icons/%1/quiltery.png").arg(size));
    return QIcon::fromTheme(QStringLiteral("quiltery"), builtIn);
}
