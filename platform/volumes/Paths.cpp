/*
 * Works on paths as text and asks the file system only for existence and spelling. PathDepth and
 * PathPrefix both start from firstLevelEnd, so they agree on what a level is when given the same
 * roots. ProperPathName runs DiskName on one name after another, each inside the parent already
 * corrected. Text goes out through nativePath and names come back through decodeName, which
 * refuses bytes that could not be turned back into the same name.
 */
#include "platform/volumes/Paths.h"

#include "platform/volumes/DirectoryReader.h"

#include <sys/stat.h>

namespace galerix {

namespace {

constexpr QChar Separator = QLatin1Char('/');

// Index just past the path's first level, or -1 when it has none.
qsizetype firstLevelEnd(const QString &path, const QStringList &roots)
{
    // A matching root counts as one level however many names it has; otherwise the first level
    // ends at the first slash.
    const QString root = longestRoot(path, roots);
    if (!root.isEmpty())
        return root.size();
    const qsizetype slash = path.indexOf(Separator);
    return slash < 0 ? -1 : slash + 1;
}

// The one entry of dir whose name equals name when letter case is ignored.
std::optional<QString> uniqueCaseInsensitiveMatch(const QString &dir, const QString &name)
{
    DirectoryReader reader(nativePath(dir));
    std::optional<QString> match;
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        // Names that are not valid UTF-8 cannot match and do not make a match ambiguous.
        const std::optional<QString> candidate = decodeName(QByteArrayView(entry.name, entry.length));
        if (!candidate || candidate->compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (match)
            return std::nullopt; // ambiguous: Fotos and FOTOS both exist
        match = candidate;
    }
    return match;
}

} // namespace

QString AddBackslash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(Separator))
        return path;
    return path + Separator;
}

QString StripBackslash(const QString &path)
{
    if (path.size() > 1 && path.endsWith(Separator))
        return path.left(path.size() - 1);
    return path;
}

QString longestRoot(const QString &path, const QStringList &roots)
{
    QString best;
    for (const QString &root : roots) {
        // The final slash keeps /media/usb/ from matching /media/usb2/a.
        if (root.size() > best.size() && root.endsWith(Separator) && path.startsWith(root))
            best = root;
    }
    return best;
}

int PathDepth(const QString &path, const QStringList &roots)
{
    const qsizetype firstEnd = firstLevelEnd(path, roots);
    if (firstEnd < 0)
        return 0;
    // With the root /media/usb/ the rest of /media/usb/a/b is a/b, with one slash, so the depth is
    // 2. Without roots the rest is media/usb/a/b, and the depth is 4.
    return 1 + int(QStringView(path).mid(firstEnd).count(Separator));
}

QString PathPrefix(const QString &path, int level, const QStringList &roots)
{
    if (level < 1)
        return QString();
    qsizetype end = firstLevelEnd(path, roots);
    if (end < 0)
        return path;
    // For /a/b/c and level 2, end starts at 1, the next slash is at 2, and the result is the first
    // 3 characters, /a/.
    for (int i = 1; i < level; ++i) {
        const qsizetype slash = path.indexOf(Separator, end);
        if (slash < 0)
            return path;
        end = slash + 1;
    }
    return path.left(end);
}

bool PathExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &st) == 0;
}

bool directoryExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString DiskName(const QString &path)
{
    const QString stripped = StripBackslash(path);
    const qsizetype slash = stripped.lastIndexOf(Separator);
    const QString name = stripped.mid(slash + 1);
    if (name.isEmpty())
        return QString();
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // existing and keeps its spelling.
    if (::lstat(nativePath(stripped).constData(), &st) == 0)
        return AddBackslash(name);
    // A bare name is looked up in the current directory. A slash at index 0 needs its own case
    // because left(0) would give an empty directory.
    const QString dir = slash < 0 ? QStringLiteral(".")
        : slash == 0              ? QStringLiteral("/")
                                  : stripped.left(slash);
    return AddBackslash(uniqueCaseInsensitiveMatch(dir, name).value_or(name));
}

QString ProperPathName(const QString &path)
{
    const QString stripped = StripBackslash(path);
    if (stripped.isEmpty() || stripped == QLatin1String("/"))
        return stripped;
    const bool absolute = stripped.startsWith(Separator);
    QString result = absolute ? QStringLiteral("/") : QString();
    // Skipping empty parts folds doubled slashes into one.
    const QStringList names = stripped.mid(absolute ? 1 : 0).split(Separator, Qt::SkipEmptyParts);
    // DiskName ends its result with a slash, so result is always ready for the next name. If the
    // disk has Fotos, /home/fotos grows as /, /home/, /home/Fotos/.
    for (const QString &name : names)
        result += DiskName(result + name);
    return StripBackslash(result);
}

QByteArray nativePath(const QString &path)
{
    return path.toUtf8();
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The number of bytes that must follow the first one. E2 82 AC has extra 2: 82 lies within
        // low and high, and AC has the top bits 10 of a continuation byte.
        int extra;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0; // overlong
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90; // overlong
            else if (c == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // Must come before p[1] is read, since a sequence cut off at the end would lead past the
        // buffer.
        if (end - p <= extra)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += extra + 1;
    }
    return true;
}

std::optional<QString> decodeName(QByteArrayView bytes)
{
    if (!isValidUtf8(bytes))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

} // namespace galerix
