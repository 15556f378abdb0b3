#include "generator/RelativePath.h"

namespace galerix {

namespace {

bool isSlashForm(const QString &path)
{
    return path.startsWith(u'/');
}

bool isDriveForm(const QString &path)
{
    return path.size() >= 2 && path[1] == u':';
}

// The path without its drive (if any), with a separator at each end.
QString prepared(const QString &path, qsizetype driveLength, QChar separator)
{
    QString text = path.mid(driveLength);
    if (!text.startsWith(separator))
        text.prepend(separator);
    if (!text.endsWith(separator))
        text.append(separator);
    return text;
}

QString relative(QString base, QString target, QChar separator)
{
    if (base == target)
        return QString();

    // Cut both at their last common directory boundary. Both begin with the
    // separator, so that boundary exists.
    const qsizetype n = qMin(base.size(), target.size());
    qsizetype boundary = 0;
    for (qsizetype i = 0; i < n && base[i] == target[i]; ++i) {
        if (base[i] == separator)
            boundary = i;
    }
    base.remove(0, boundary + 1);
    target.remove(0, boundary + 1);

    const qsizetype steps = base.count(separator);
    QString result;
    result.reserve(steps * 3 + target.size());
    for (qsizetype i = 0; i < steps; ++i) {
        result += u"..";
        result += separator;
    }
    result += target;
    return result;
}

} // namespace

QString RelativePath(const QString &base, const QString &target)
{
    if (isSlashForm(base) && isSlashForm(target))
        return relative(prepared(base, 0, u'/'), prepared(target, 0, u'/'), u'/');
    if (isDriveForm(base) && isDriveForm(target))
        return relative(prepared(base, 2, u'\\'), prepared(target, 2, u'\\'), u'\\');
    return QString();
}

} // namespace galerix
