#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

// What the benches share: a wall clock and the bare listing they measure
// against.
namespace galerix::bench {

inline double wallMs()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Every entry of a directory with its size and time, as plainly as C gives it.
inline void bareListing(const QByteArray &path)
{
    struct Entry
    {
        std::string name;
        long long size;
        long long time;
    };
    std::vector<Entry> entries;
    DIR *dir = ::opendir(path.constData());
    while (const dirent *d = ::readdir(dir)) {
        struct stat st;
        if (::fstatat(::dirfd(dir), d->d_name, &st, 0) == 0)
            entries.push_back({d->d_name, st.st_size, st.st_mtim.tv_sec});
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(entries.data());
}

} // namespace galerix::bench
