/*
 * Walks the examined directory depth first and returns its albums as a flat list. visit() recurses
 * through the album levels and builds a tree of nodes, each summing the pictures of its children;
 * at the last level gatherBelow() goes on with a list of pending folders instead of recursion.
 * Both put a candidate through mayBeAlbum(), which refuses folders already in m_seen, so a folder
 * must be entered there before its subfolders are examined. flatten() then turns the finished tree
 * into indexes.
 */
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
    // A trailing slash is cut so that paths can be joined with '/', while "/" itself stays. stat()
    // follows links, so an excluded path that is a link excludes the folder it leads to.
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
        // The root does not pass mayBeAlbum(), so it is listed even when excluded. If it cannot be
        // opened, the empty node still yields one album with no pictures.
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
        std::vector<QByteArray> below;
    };

    // `fd` is the folder, open; it is closed here.
    Node visit(int fd, const QByteArray &relative, int level)
    {
        Node node;
        node.relative = relative;
        if (stopped()) {
            ::close(fd);
            return node;
        }
        struct stat st;
        // Entered before any subfolder is opened: a bind mount of this folder further down then
        // has a known identity and cannot send the recursion round in a circle.
        if (::fstat(fd, &st) == 0)
            m_seen.insert(identityOf(st));
        node.pictures = countPictures(relative);
        node.total = node.pictures;
        if (node.pictures > 0 && m_rules.found)
            m_rules.found(relative); // an album whatever lies below it
        // With a depth of 2, levels 0 and 1 recurse and level 2 gathers. Each level keeps its
        // descriptor open meanwhile, which the depth limit keeps few. With a depth of 0 neither
        // branch runs and only the root's own pictures count.
        if (level < m_rules.depth) {
            for (const QByteArray &name : subfolders(fd)) {
                if (stopped())
                    break;
                const int child
                    = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0)
                    continue; // a link, gone, or not ours to read
                if (!mayBeAlbum(child)) {
                    ::close(child);
                    continue;
                }
                Node sub = visit(child, joined(relative, name), level + 1);
                // The total decides, not the folder's own count: a folder without pictures stays
                // as the link to a sub-album that has some.
                if (sub.total > 0) {
                    node.total += sub.total;
                    node.children.push_back(std::move(sub));
                }
            }
        } else if (m_rules.depth > 0) {
            // The last level of albums: what lies deeper is shown here, not lost.
            node.pictures += gatherBelow(fd, relative, node.below);
            node.total = node.pictures;
        }
        ::close(fd);
        return node;
    }

    // The folders below `fd` that hold listed pictures, however deep, by the
    // rules of albums; gives how many pictures they hold. One folder is open
    // at a time, so no depth runs out of descriptors or stack; each is
    // opened again by its path, and must still be the folder found.
    qsizetype gatherBelow(int fd, const QByteArray &relative, std::vector<QByteArray> &below)
    {
        struct Pending
        {
            QByteArray relative;
            Identity identity;
        };
        std::vector<Pending> pending;
        const auto addSubfolders = [&](int folder, const QByteArray &at) {
            for (const QByteArray &name : subfolders(folder)) {
                const int child
                    = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0)
                    continue;
                struct stat st;
                if (mayBeAlbum(child) && ::fstat(child, &st) == 0) {
                    // Marked when queued rather than when read, so a folder that turns up twice is
                    // queued and counted once.
                    m_seen.insert(identityOf(st));
                    pending.push_back({joined(at, name), identityOf(st)});
                }
                ::close(child);
            }
        };
        addSubfolders(fd, relative);
        qsizetype count = 0;
        while (!pending.empty() && !stopped()) {
            Pending next = std::move(pending.back());
            pending.pop_back();
            const int folder = ::open((m_examined + '/' + next.relative).constData(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folder < 0)
                continue;
            struct stat st;
            // O_NOFOLLOW guards the last part of the path only; comparing identities also catches
            // a parent replaced since the folder was queued.
            if (::fstat(folder, &st) == 0 && identityOf(st) == next.identity) {
                const qsizetype pictures = countPictures(next.relative);
                if (pictures > 0) {
                    count += pictures;
                    below.push_back(next.relative);
                    if (m_rules.found)
                        m_rules.found(next.relative);
                }
                addSubfolders(folder, next.relative);
            }
            ::close(folder);
        }
        return count;
    }

    bool stopped() const { return m_rules.stopRequested && m_rules.stopRequested(); }

    static QByteArray joined(const QByteArray &relative, const QByteArray &name)
    {
        return relative.isEmpty() ? name : relative + '/' + name;
    }

    bool mayBeAlbum(int fd) const
    {
        struct stat st;
        if (::fstat(fd, &st) != 0 || m_excluded.contains(identityOf(st)) || m_seen.contains(identityOf(st)))
            return false;
        struct stat record;
        // Any entry of that name counts, even a dangling link, since the link itself is examined.
        // A failed lookup reads as no record.
        return m_rules.recordName.isEmpty()
            || ::fstatat(fd, m_rules.recordName.constData(), &record, AT_SYMLINK_NOFOLLOW) != 0;
    }

    // The names of the folder's subfolders that are no hidden ones and no
    // links (those are told apart when opened, without following them).
    static std::vector<QByteArray> subfolders(int fd)
    {
        std::vector<QByteArray> names;
        // closedir() closes the descriptor it works on, so it gets a copy and fd stays usable for
        // openat(). The copy shares fd's read position, hence the rewind.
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
            // Some file systems give no type; such entries are kept, and the caller's open with
            // O_DIRECTORY refuses what is no folder.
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
        out.push_back(
            {std::move(node.relative), parent, {}, node.pictures, node.total, std::move(node.below)});
        for (Node &child : node.children) {
            // The size before the recursive call is the index the child will get: a root with A
            // and B, A holding A1, gives A 1, A1 2 and B 3. out is indexed anew each time because
            // the recursion can reallocate it.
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
