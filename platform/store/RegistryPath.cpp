/*
 * Gives registry paths and names their rules: how names compare without letter case, how a path
 * splits and joins, and which sizes are accepted.
 */
#include "platform/store/RegistryPath.h"

#include <QChar>

#include <algorithm>

namespace galerix {

QString foldRegistryName(QStringView name)
{
    // Maps one character at a time, so the length stays the same: "straße" becomes "STRAßE", where
    // QString::toUpper() would give "STRASSE".
    QString folded;
    folded.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Characters beyond 16 bits are mapped as a pair; a lone surrogate takes the other branch.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, name[i + 1]));
            folded.append(QChar::highSurrogate(upper));
            folded.append(QChar::lowSurrogate(upper));
            ++i;
        } else {
            folded.append(c.toUpper());
        }
    }
    return folded;
}

std::optional<QStringList> splitRegistryPath(QStringView path)
{
    if (path.startsWith(u'\\'))
        path = path.mid(1);
    if (path.endsWith(u'\\'))
        path.chop(1);
    if (path.isEmpty())
        return QStringList();
    QStringList parts;
    for (QStringView part : path.split(u'\\')) {
        if (part.isEmpty())
            return std::nullopt;
        parts.append(part.toString());
    }
    return parts;
}

QString joinRegistryPath(QStringView path, QStringView subkey)
{
    if (path.isEmpty())
        return subkey.toString();
    if (subkey.isEmpty())
        return path.toString();
    QString joined = path.toString();
    if (!joined.endsWith(u'\\'))
        joined.append(u'\\');
    joined.append(subkey);
    return joined;
}

bool fitsTheHive(const QStringList &parts)
{
    // The empty list, the top of the hive, fits.
    if (parts.size() > MaxRegistryKeyDepth)
        return false;
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString &part) { return part.size() <= MaxRegistryKeyName; });
}

} // namespace galerix
