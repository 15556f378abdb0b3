#pragma once

#include "platform/base/Error.h"
#include "platform/base/Language.h"
#include "tests/shared/PictureFiles.h"
#include "tests/shared/PictureFixture.h"
#include "thumbs/LookAhead.h"
#include "thumbs/PictureWork.h"
#include "thumbs/ThumbFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <sys/stat.h>

#include <vector>

// A folder of pictures and a run over it.
namespace galerix::test {

// A base directory with pictures in it (or in a folder below it) and a run over them.
class ThumbRun
{
public:
    // Native path of the base, no final "/".
    QByteArray base() const { return m_dir.path().chopped(1); }
    QByteArray at(const QByteArray &relative) const { return m_dir.at(relative); }
    void subdirectory(const QByteArray &relative) const { m_dir.subdirectory(relative); }

    void put(const QByteArray &relative, const QByteArray &bytes) const { writeBytes(at(relative), bytes); }

    // Sets a picture's last write, to the nanosecond.
    void touch(const QByteArray &relative, qint64 seconds, long nanoseconds) const
    {
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ::utimensat(AT_FDCWD, at(relative).constData(), times, 0);
    }

    // The listing the page would hand over for `names` in `directory` (native, absolute).
    static std::vector<FileRecord> records(const QByteArray &directory, const std::vector<QByteArray> &names)
    {
        std::vector<FileRecord> files;
        for (const QByteArray &name : names) {
            struct stat st
            {
            };
            ::stat((directory + '/' + name).constData(), &st);
            files.push_back(
                {name, qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint32(st.st_mtim.tv_nsec)});
        }
        return files;
    }

    PictureWorkRequest request(const QByteArray &examined = {}) const
    {
        PictureWorkRequest request;
        request.baseDirectory = QFile::decodeName(base());
        request.examinedDirectory = QFile::decodeName(examined.isEmpty() ? base() : examined);
        request.facts = true;
        request.thumbnails = true;
        request.jobs = 2;
        return request;
    }

    static PictureWorkResult run(const PictureWorkRequest &request, const std::vector<QByteArray> &names)
    {
        const std::vector<FileRecord> files = records(QFile::encodeName(request.examinedDirectory), names);
        std::vector<const FileRecord *> pointers;
        for (const FileRecord &file : files)
            pointers.push_back(&file);
        return runPictureWork(request, pointers);
    }
    PictureWorkResult run(const std::vector<QByteArray> &names) const { return run(request(), names); }

    // The thumbnail folders of `requests` looked at ahead, to the end.
    static std::shared_ptr<thumbs::LookAhead> lookedAt(const std::vector<PictureWorkRequest> &requests,
                                                       qsizetype budget = thumbs::LookAhead::DefaultBudget)
    {
        auto look = std::make_shared<thumbs::LookAhead>(budget);
        for (const PictureWorkRequest &request : requests)
            look->add(QFile::encodeName(request.baseDirectory),
                      thumbs::thumbDirectoryParts(request.thumbFolder, request.baseDirectory,
                                                  request.examinedDirectory));
        look->close();
        look->wait();
        return look;
    }
    // This run's request, with its thumbnail folder looked at ahead now.
    PictureWorkRequest lookedAtRequest() const
    {
        PictureWorkRequest ahead = request();
        ahead.lookAhead = lookedAt({ahead});
        return ahead;
    }

private:
    PictureDir m_dir;
};

} // namespace galerix::test
