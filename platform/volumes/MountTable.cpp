#include "platform/volumes/MountTable.h"

#include <QFile>

#include <optional>

namespace galerix {

namespace {

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

std::optional<int> ToInt(QByteArrayView field)
{
    bool ok = false;
    const int value = field.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<MountEntry> ParseLine(QByteArrayView line)
{
    const QList<QByteArrayView> fields = [&] {
        QList<QByteArrayView> out;
        for (qsizetype start = 0; start <= line.size();) {
            qsizetype space = line.indexOf(' ', start);
            if (space < 0)
                space = line.size();
            if (space > start)
                out.append(line.sliced(start, space - start));
            start = space + 1;
        }
        return out;
    }();
    // Six fixed fields, the optional ones, "-", then type, source and options.
    qsizetype dash = -1;
    for (qsizetype i = 6; i < fields.size(); ++i) {
        if (fields[i] == "-") {
            dash = i;
            break;
        }
    }
    if (dash < 0 || dash + 2 >= fields.size())
        return std::nullopt;
    const std::optional<int> mountId = ToInt(fields[0]);
    const std::optional<int> parentId = ToInt(fields[1]);
    const qsizetype colon = fields[2].indexOf(':');
    if (!mountId || !parentId || colon < 0)
        return std::nullopt;
    const std::optional<int> major = ToInt(fields[2].first(colon));
    const std::optional<int> minor = ToInt(fields[2].sliced(colon + 1));
    if (!major || !minor || *major < 0 || *minor < 0)
        return std::nullopt;

    MountEntry entry;
    entry.mountId = *mountId;
    entry.parentId = *parentId;
    entry.major = unsigned(*major);
    entry.minor = unsigned(*minor);
    entry.root = UnescapeMountField(fields[3]);
    entry.mountPoint = UnescapeMountField(fields[4]);
    entry.fsType = UnescapeMountField(fields[dash + 1]);
    entry.source = UnescapeMountField(fields[dash + 2]);
    return entry;
}

} // namespace

QByteArray UnescapeMountField(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()
            && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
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

QList<MountEntry> ParseMountTable(QByteArrayView text)
{
    QList<MountEntry> entries;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (std::optional<MountEntry> entry = ParseLine(text.sliced(start, end - start)))
            entries.append(std::move(*entry));
        start = end + 1;
    }
    return entries;
}

QList<MountEntry> ReadMountTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The proc file reports no size: read until the end.
    return ParseMountTable(file.readAll());
}

} // namespace galerix
