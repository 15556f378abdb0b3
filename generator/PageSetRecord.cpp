#include "generator/PageSetRecord.h"

#include "generator/PageSet.h"

#include <QCryptographicHash>
#include <QList>

#include <algorithm>
#include <climits>

namespace galerix {

namespace {

constexpr char RecordPrefix[] = ".galerix-pages.";
constexpr char JournalPrefix[] = ".galerix-pages-journal.";
// The folder's own files and the temporary ones all begin so; no page may.
constexpr char OwnPrefix[] = ".galerix-";
constexpr char Header[] = "galerix-pages 1";

// A name that a first page's too long a name would make too long for the
// file system stands for it by its hash.
QByteArray ownName(const char *prefix, const QByteArray &firstName)
{
    const QByteArray name = prefix + firstName;
    if (name.size() <= NAME_MAX)
        return name;
    return prefix + QCryptographicHash::hash(firstName, QCryptographicHash::Sha256).toHex();
}

// Whether `name` is one that the pages of an album take after a first page
// called `firstName`: itself, or "index-3.html" after "index.html". A record
// may name nothing else for this program to replace or remove.
bool isPageName(const QByteArray &name, const QByteArray &firstName)
{
    if (name == firstName)
        return true;
    const qsizetype dot = firstName.lastIndexOf('.');
    const qsizetype stem = dot <= 0 ? firstName.size() : dot;
    const qsizetype extension = firstName.size() - stem;
    const qsizetype digits = name.size() - stem - 1 - extension;
    if (digits <= 0 || digits > 9 || name.at(stem) != '-')
        return false;
    bool ok = false;
    const int page = name.mid(stem + 1, digits).toInt(&ok);
    return ok && page >= 2 && pageFileName(firstName, page) == name;
}

enum class Parsed { Entry, Unsafe, Damaged };

Parsed parseEntry(const QByteArray &line, QByteArray &path, FileStamp &stamp)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 6 || fields[0] != "page")
        return Parsed::Damaged;
    bool ok[4] = {};
    stamp.device = fields[2].toULongLong(&ok[0]);
    stamp.inode = fields[3].toULongLong(&ok[1]);
    stamp.size = fields[4].toLongLong(&ok[2]);
    stamp.changedNs = fields[5].toLongLong(&ok[3]);
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return Parsed::Damaged;
    path = QByteArray::fromPercentEncoding(fields[1]);
    // Only a crafted line names what is no page: it is never acted on.
    return pagerecord::isPagePath(path) ? Parsed::Entry : Parsed::Unsafe;
}

// Whether a line that names `path` may count: its name is one of the set's,
// else the line is passed over (a hand-edited or crafted record).
bool countsFor(const QByteArray &path, const QByteArray &firstName)
{
    return isPageName(pagerecord::lastPart(path), firstName);
}

} // namespace

QByteArray pageRecordName(const QByteArray &firstName)
{
    return ownName(RecordPrefix, firstName);
}

QByteArray pageJournalName(const QByteArray &firstName)
{
    return ownName(JournalPrefix, firstName);
}

namespace pagerecord {

QByteArray lastPart(const QByteArray &path)
{
    return path.sliced(path.lastIndexOf('/') + 1);
}

QByteArray folderPart(const QByteArray &path)
{
    return path.first(std::max<qsizetype>(path.lastIndexOf('/'), 0));
}

bool isPagePath(const QByteArray &path)
{
    if (path.isEmpty() || path.size() > PATH_MAX || lastPart(path).startsWith(OwnPrefix))
        return false;
    const QList<QByteArray> parts = path.split('/');
    return std::all_of(parts.begin(), parts.end(), isSingleName);
}

QByteArray entryLine(const QByteArray &path, const FileStamp &stamp)
{
    return "page " + path.toPercentEncoding("/") + ' ' + QByteArray::number(stamp.device) + ' '
        + QByteArray::number(stamp.inode) + ' ' + QByteArray::number(stamp.size) + ' '
        + QByteArray::number(stamp.changedNs) + '\n';
}

QByteArray recordText(const QByteArray &firstName, const Entries &entries)
{
    QList<QByteArray> paths = entries.keys();
    std::sort(paths.begin(), paths.end());
    QByteArray text = QByteArray(Header) + "\nfirst " + firstName.toPercentEncoding() + '\n';
    for (const QByteArray &path : std::as_const(paths))
        text += entryLine(path, entries.value(path));
    return text;
}

std::optional<Entries> parseRecord(const QByteArray &text, const QByteArray &firstName)
{
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || !lines.last().isEmpty())
        return std::nullopt; // cut short: the last line always ends
    lines.removeLast();
    if (lines[0] != Header || lines[1] != "first " + firstName.toPercentEncoding())
        return std::nullopt;
    Entries entries;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        QByteArray path;
        FileStamp stamp;
        const Parsed parsed = parseEntry(lines[i], path, stamp);
        if (parsed == Parsed::Damaged)
            return std::nullopt;
        if (parsed == Parsed::Entry && countsFor(path, firstName))
            entries.insert(path, stamp);
    }
    return entries;
}

// A journal's whole lines count; a line a death cut short, or a machine's
// crash garbled, vouches for nothing.
void foldJournal(const QByteArray &text, const QByteArray &firstName, Entries &entries)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // empty after a final line end, else a line never finished
    for (const QByteArray &line : std::as_const(lines)) {
        QByteArray path;
        FileStamp stamp;
        if (parseEntry(line, path, stamp) == Parsed::Entry && countsFor(path, firstName))
            entries.insert(path, stamp);
    }
}

} // namespace pagerecord

} // namespace galerix
