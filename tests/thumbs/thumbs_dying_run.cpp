// A run over the pictures of one directory that dies, as a killed process
// would, once `after` pictures are done: nothing after that point runs, not
// even the writing of the record.
//
//   thumbs_dying_run BASE EXAMINED AFTER NAME...
//
// Exits with DyingRunStatus when it died, 0 when the run ended first.

#include "thumbs/PictureWork.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    using namespace galerix;
    if (argc < 5) {
        std::fprintf(stderr, "usage: thumbs_dying_run BASE EXAMINED AFTER NAME...\n");
        return 2;
    }
    std::vector<FileRecord> files;
    for (int i = 4; i < argc; ++i) {
        struct stat st
        {
        };
        ::stat((QByteArray(argv[2]) + '/' + argv[i]).constData(), &st);
        files.push_back({argv[i], qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint32(st.st_mtim.tv_nsec)});
    }
    std::vector<const FileRecord *> pointers;
    for (const FileRecord &file : files)
        pointers.push_back(&file);
    PictureWorkRequest request;
    request.baseDirectory = QFile::decodeName(argv[1]);
    request.examinedDirectory = QFile::decodeName(argv[2]);
    request.facts = request.thumbnails = true;
    request.jobs = 1; // one picture at a time, so exactly `after` are done when it dies
    const qsizetype after = std::atoll(argv[3]);
    request.progress = [after](qsizetype done, qsizetype) {
        if (done >= after)
            ::_exit(DYING_RUN_STATUS);
        // Progress comes at most every 100 ms: waiting longer makes it come after every picture.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    };
    runPictureWork(request, pointers);
    return 0;
}
