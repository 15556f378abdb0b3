/*
 * Turns mount table text into MountEntry values: the text is cut into lines, each line into
 * space-separated fields, and the wanted fields are then unescaped. Unescaping has to follow the
 * split, or a decoded space in a mount point would cut its field in two. A line that fails a check
 * is dropped and the rest go on, so bad input gives a shorter list and not an error.
 */
#include "platform/volumes/MountTable.h"

#include <QFile>

#include <optional>

namespace galerix {

namespace {

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

std::optional<int> toInt(QByteArrayView field)
{
    bool ok = false;
    const int value = field.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<MountEntry> parseLine(QByteArrayView line)
{
    const QList<QByteArrayView> fields = [&] {
        QList<QByteArrayView> out;
        for (qsizetype start = 0; start <= line.size();) {
            qsizetype space = line.indexOf(' ', start);
            if (space < 0)
                space = line.size();
            // Runs of spaces add no empty field, which would shift the fixed positions used below.
            if (space > start)
                out.append(line.sliced(start, space - start));
            start = space + 1;
        }
        return out;
    }();
    // Six fixed fields, the optional ones, "-", then type, source and options.
    qsizetype dash = -1;
    // Fields 0 to 5 are fixed, so the search starts at 6. In the header's example master:1 is
    // field 6 and the dash field 7, which puts the type at 8 and the source at 9.
    for (qsizetype i = 6; i < fields.size(); ++i) {
        if (fields[i] == "-") {
            dash = i;
            break;
        }
    }
    // Type and source must follow the dash; a line without super options still passes, as they are
    // not read.
    if (dash < 0 || dash + 2 >= fields.size())
        return std::nullopt;
    const std::optional<int> mountId = toInt(fields[0]);
    const std::optional<int> parentId = toInt(fields[1]);
    const qsizetype colon = fields[2].indexOf(':');
    if (!mountId || !parentId || colon < 0)
        return std::nullopt;
    const std::optional<int> major = toInt(fields[2].first(colon));
    const std::optional<int> minor = toInt(fields[2].sliced(colon + 1));
    if (!major || !minor || *major < 0 || *minor < 0)
        return std::nullopt;

    MountEntry entry;
    entry.mountId = *mountId;
    entry.parentId = *parentId;
    entry.major = unsigned(*major);
    entry.minor = unsigned(*minor);
    entry.root = unescapeMountField(fields[3]);
    entry.mountPoint = unescapeMountField(fields[4]);
    entry.fsType = unescapeMountField(fields[dash + 1]);
    entry.source = unescapeMountField(fields[dash + 2]);
    return entry;
}

} // namespace

QByteArray unescapeMountField(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2])
            && isOctal(field[i + 3])) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space. Three octal digits can reach 511, and a
            // value that does not fit a byte stays as written.
            if (value <= 0xFF) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

QList<MountEntry> parseMountTable(QByteArrayView text)
{
    QList<MountEntry> entries;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (std::optional<MountEntry> entry = parseLine(text.sliced(start, end - start)))
            entries.append(std::move(*entry));
        // Without a final newline end is text.size(), so start moves past it and the loop ends.
        start = end + 1;
    }
    return entries;
}

QList<MountEntry> readMountTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The proc file reports no size: read until the end.
    return parseMountTable(file.readAll());
}

} // namespace galerix
