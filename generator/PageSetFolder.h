#pragma once

#include "generator/PageSetRecord.h"
#include "platform/base/DirectoryFiles.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <chrono>
#include <optional>

namespace galerix {

// The folder of a set's first page as a run holds it: opened once, its own
// files (lock, record, journal) reached and checked through it, and the
// folders of the pages below it walked one step at a time, never following
// a link. Its failures raise galerix::Error naming the file concerned.
class PageSetFolder
{
public:
    PageSetFolder(const QByteArray &folder, const QByteArray &firstName);

    QByteArray nativePath(const QByteArray &path) const;
    QString shown(const QByteArray &path) const;
    [[noreturn]] void fail(const QString &text, const QByteArray &path) const;
    [[noreturn]] void fail(const QString &text, const QByteArray &path, int error) const;

    void open();
    int fd() const { return m_folderFd.get(); }

    // The folder's own files must be regular files: checked before the lock
    // file is made, so that a folder refused is left as it was.
    void checkOwnFiles() const;
    void takeLock(std::chrono::milliseconds patience);
    void releaseLock() { m_lockFd = UniqueFd(); }

    // The whole of one of the folder's own files; nullopt when there is none.
    std::optional<QByteArray> readOwnFile(const QByteArray &name) const;
    // One line in a single write, so that a death cuts at most this one short.
    bool appendJournal(const QByteArray &line);
    void writeRecord(const pagerecord::Entries &entries);
    // Once the record holds all the journal said.
    void dropJournal();

    // Opens `dir` below the first page's folder one step at a time, never
    // following a link, making what is missing when `create`; invalid when
    // a part does not exist and is not to be made.
    UniqueFd openBelow(const QByteArray &dir, bool create) const;
    // The folder of `path`, or -1 when it does not exist and is not to be made.
    int folderOf(const QByteArray &path, bool create);

private:
    void checkOwnFile(const struct stat &st, const QByteArray &name) const;
    void checkOpenOwnFile(int fd, const QByteArray &name) const;
    UniqueFd openOwnFile(const QByteArray &name, int flags) const;
    [[noreturn]] void refuseFolder(int dirFd, const QByteArray &name, const QByteArray &path,
                                   int error) const;

    QByteArray m_folder;
    QByteArray m_firstName;
    UniqueFd m_folderFd;
    UniqueFd m_lockFd;
    UniqueFd m_journalFd;
    // The folder last opened below the first page's, which the pages of one
    // album share: invalid for one that does not exist.
    QByteArray m_cachedFolder;
    UniqueFd m_cachedFd;
    bool m_cached = false;
};

} // namespace galerix
