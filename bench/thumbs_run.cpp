// Thumbnails and facts of one directory as the page run asks for them, as a
// process of its own, so thumbs_bench.py can time it whole and read its peak
// memory beside vipsthumbnail and ImageMagick.
//
//   thumbs_run BASE EXAMINED [BOX [JOBS]]

#include "platform/base/Error.h"
#include "platform/base/Language.h"
#include "platform/pictures/PictureListing.h"
#include "thumbs/PictureWork.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    using namespace galerix;
    if (argc < 3) {
        std::fprintf(stderr, "usage: thumbs_run BASE EXAMINED [BOX [JOBS]]\n");
        return 2;
    }
    msg::currentLanguage() = msg::Language::English;
    const PictureListing listing = listPictures(argv[2]);
    std::vector<const FileRecord *> files;
    for (const std::vector<FileRecord> &pass : listing.passes) {
        for (const FileRecord &file : pass)
            files.push_back(&file);
    }
    PictureWorkRequest request;
    request.baseDirectory = QFile::decodeName(argv[1]);
    request.examinedDirectory = QFile::decodeName(argv[2]);
    request.facts = request.thumbnails = true;
    if (argc > 3)
        request.thumbSize = std::atoi(argv[3]);
    if (argc > 4)
        request.jobs = std::atoi(argv[4]);
    try {
        const PictureWorkResult result = runPictureWork(request, files);
        qsizetype thumbs = 0;
        for (const PictureFacts &facts : result.facts)
            thumbs += facts.hasThumb;
        for (const PictureProblem &problem : result.problems)
            std::fprintf(stderr, "%s\n", qPrintable(problem.message));
        std::printf("%lld pictures, %lld thumbnails, %zu problems\n", (long long)files.size(),
                    (long long)thumbs, result.problems.size());
    } catch (const Error &error) {
        std::fprintf(stderr, "thumbs_run: %s\n", error.what());
        return 1;
    }
    return 0;
}
