/*
 * Predicates that keep nothing between calls. For a path, the names above the last one are each
 * put to the recycle folder test, which also covers trash folders with a number; the remaining
 * checks weigh a set of types against attribute bits or a drive kind.
 */
#include "dirtree/DirRules.h"

#include "platform/volumes/DirSearch.h"

#include <QList>

namespace galerix::dirrules {

namespace {

bool isTrashWithUid(QStringView name)
{
    static const QLatin1String prefix(".Trash-");
    // .Trash-1000 passes; .Trash- and .Trash-1a do not.
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    for (const QChar c : name.mid(prefix.size())) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool isRecycleFolderName(QStringView name)
{
    return name.compare(QLatin1String("recycled"), Qt::CaseInsensitive) == 0
        || name == QLatin1String(".Trash") || isTrashWithUid(name);
}

bool isBelowRecycleFolder(const QString &path)
{
    const QList<QStringView> names = QStringView(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The last name is the directory itself: a recycle folder is shown, what
    // lies below it is not.
    const qsizetype last = names.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        if (isRecycleFolderName(names[i]))
            return true;
        // The bound keeps Trash itself out: in /home/u/.local/share/Trash last is 4 and i + 2 is
        // 4, so it is not below; with /files added last is 5 and it is.
        if (names[i] == QLatin1String(".local") && i + 2 < last && names[i + 1] == QLatin1String("share")
            && names[i + 2] == QLatin1String("Trash"))
            return true;
    }
    return false;
}

bool MatchDirTypes(TDirTypes types, quint32 attributes)
{
    if (types.contains(dtAll))
        return true;
    if ((attributes & fa::Hidden) && !types.contains(dtHidden))
        return false;
    if ((attributes & fa::System) && !types.contains(dtSystem))
        return false;
    if ((attributes & fa::Archive) && !types.contains(dtArchive))
        return false;
    // Every special attribute present has been allowed by now. Without dtNormal a directory needs
    // at least one: {dtHidden} takes a hidden directory, but neither a plain one nor one that is
    // hidden and system.
    if (types.contains(dtNormal))
        return true;
    return (attributes & (fa::Hidden | fa::System | fa::Archive)) != 0;
}

bool showsDriveKind(TDriveTypes types, DriveKind kind)
{
    // TDriveType follows the order of DriveKind.
    return types.contains(TDriveType(kind));
}

bool mayBeSlow(DriveKind kind)
{
    return kind == DriveKind::Unknown || kind == DriveKind::Removable || kind == DriveKind::Optical;
}

} // namespace galerix::dirrules
