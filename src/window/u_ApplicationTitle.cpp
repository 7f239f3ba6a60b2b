/*
 * Derives a caption from a path by string work alone; ".tool" gives an empty one.
 */
#include "u_ApplicationTitle.h"

QString ApplicationTitleOf(const QString &programPath)
{
    QString name = programPath.mid(programPath.lastIndexOf(u'/') + 1);
    const qsizetype stop = name.indexOf(u'.');
    if (stop >= 0)
        name.truncate(stop);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}
