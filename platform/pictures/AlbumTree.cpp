#include "platform/pictures/AlbumTree.h"

#include "platform/pictures/PictureListing.h"
#include "platform/volumes/Paths.h"

#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace galerix {

namespace {

using Identity = std::pair<dev_t, ino_t>;

Identity identityOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino};
}

class Walk
{
public:
    Walk(const QByteArray &examined, const AlbumRules &rules)
        : m_examined(examined.endsWith('/') && examined.size() > 1 ? examined.chopped(1) : examined)
        , m_rules(rules)
    {
        for (const QByteArray &path : rules.excluded) {
            struct stat st;
            if (::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                m_excluded.insert(identityOf(st));
        }
    }

    std::vector<AlbumFolder> albums()
    {
        std::vector<AlbumFolder> result;
        const int fd = ::open(m_examined.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Node root = fd >= 0 ? visit(fd, {}, 0) : Node{};
        flatten(root, -1, result);
        return result;
    }

private:
    struct Node
    {
        QByteArray relative;
        qsizetype pictures = 0;
        qsizetype total = 0;
        std::vector<Node> children;
    };

    // `fd` is the folder, open; it is closed here.
    Node visit(int fd, const QByteArray &relative, int level)
    {
        Node node;
        node.relative = relative;
        struct stat st;
        if (::fstat(fd, &st) == 0)
            m_seen.insert(identityOf(st));
        node.pictures = countPictures(relative);
        node.total = node.pictures;
        if (node.pictures > 0 && m_rules.found)
            m_rules.found(relative); // an album whatever lies below it
        if (level < m_rules.depth) {
            for (const QByteArray &name : subfolders(fd)) {
                const int child
                    = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0)
                    continue; // a link, gone, or not ours to read
                if (!mayBeAlbum(child)) {
                    ::close(child);
                    continue;
                }
                Node sub = visit(child, relative.isEmpty() ? name : relative + '/' + name, level + 1);
                if (sub.total > 0) {
                    node.total += sub.total;
                    node.children.push_back(std::move(sub));
                }
            }
        }
        ::close(fd);
        return node;
    }

    bool mayBeAlbum(int fd) const
    {
        struct stat st;
        if (::fstat(fd, &st) != 0 || m_excluded.contains(identityOf(st)) || m_seen.contains(identityOf(st)))
            return false;
        struct stat record;
        return m_rules.recordName.isEmpty()
            || ::fstatat(fd, m_rules.recordName.constData(), &record, AT_SYMLINK_NOFOLLOW) != 0;
    }

    // The names of the folder's subfolders that are no hidden ones and no
    // links (those are told apart when opened, without following them).
    static std::vector<QByteArray> subfolders(int fd)
    {
        std::vector<QByteArray> names;
        const int copy = ::dup(fd);
        DIR *directory = copy >= 0 ? ::fdopendir(copy) : nullptr;
        if (!directory) {
            if (copy >= 0)
                ::close(copy);
            return names;
        }
        ::rewinddir(directory);
        while (const dirent *entry = ::readdir(directory)) {
            if (entry->d_name[0] == '.')
                continue; // hidden, and "." and ".."
            // The pages name folders as text, as the directory trees do.
            if (!isValidUtf8(QByteArrayView(entry->d_name)))
                continue;
            if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)
                names.emplace_back(entry->d_name);
        }
        ::closedir(directory);
        return names;
    }

    qsizetype countPictures(const QByteArray &relative) const
    {
        const QByteArray path = relative.isEmpty() ? m_examined : m_examined + '/' + relative;
        const PictureListing listing = listPictures(path, FileDetails::NamesOnly, m_rules.types);
        qsizetype count = 0;
        for (const std::vector<FileRecord> &pass : listing.passes)
            count += qsizetype(pass.size());
        return count;
    }

    static void flatten(Node &node, int parent, std::vector<AlbumFolder> &out)
    {
        const int index = int(out.size());
        out.push_back({std::move(node.relative), parent, {}, node.pictures, node.total});
        for (Node &child : node.children) {
            out[std::size_t(index)].children.push_back(int(out.size()));
            flatten(child, index, out);
        }
    }

    const QByteArray m_examined;
    const AlbumRules &m_rules;
    QSet<Identity> m_excluded;
    QSet<Identity> m_seen;
};

} // namespace

std::vector<AlbumFolder> findAlbums(const QByteArray &examined, const AlbumRules &rules)
{
    AlbumRules bounded = rules;
    bounded.depth = std::clamp(rules.depth, 0, MaxAlbumDepth);
    return Walk(examined, bounded).albums();
}

} // namespace galerix
