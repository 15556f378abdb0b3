// The page run over a directory of 100,000 pictures (half .gif, half .jpg)
// against a bare listing of the same directory: readdir and stat of every
// entry, keeping names, sizes and times. Prints both and their ratio; the
// page run should cost at most 1.5 times the bare listing.
//
//   generator_bench [--benchmark_filter=...]   (Release or RelWithDebInfo build)

#include "generator/PageGenerator.h"
#include "generator/utils.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int PictureCount = 100000;

// A directory of empty pictures, made once per process for each naming.
class PictureDirectory
{
public:
    explicit PictureDirectory(const std::function<std::string(int)> &nameOf)
    {
        const QByteArray base = QFile::encodeName(m_dir.path()) + '/';
        for (int i = 0; i < PictureCount; ++i) {
            const std::string name = nameOf(i) + (i % 2 ? ".gif" : ".jpg");
            const int fd = ::open((base + name.c_str()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    QString path() const { return m_dir.path() + u'/'; }

private:
    QTemporaryDir m_dir;
};

std::string numbered(const char *words, int i)
{
    char number[16];
    std::snprintf(number, sizeof number, "%06d", i);
    return std::string(words) + number;
}

// Plain ASCII names, as cameras and most exports write them.
const PictureDirectory &asciiPictures()
{
    static const PictureDirectory dir([](int i) { return numbered("Vacaciones ", i); });
    return dir;
}

// Accented names that all begin alike, as an export of one album writes them.
const PictureDirectory &accentedPictures()
{
    static const PictureDirectory dir([](int i) { return numbered("A\xc3\xb1o nuevo ", i); });
    return dir;
}

// Accented names that begin differently: every name goes through the collator.
const PictureDirectory &mixedPictures()
{
    static const char *const words[] = {"A\xc3\xb1o ", "Ni\xc3\xb1os ", "Canci\xc3\xb3n ",
                                        "\xc3\x89poca ", "Caf\xc3\xa9 ", "Mar "};
    static const PictureDirectory dir([](int i) { return numbered(words[i % 6], i); });
    return dir;
}

struct Entry
{
    std::string name;
    long long size;
    long long time;
};

void bareListing(benchmark::State &state, const PictureDirectory &pictures)
{
    const QByteArray path = QFile::encodeName(pictures.path());
    for (auto _ : state) {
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
}

galerix::TemplateSet templates(bool withDetails)
{
    galerix::TemplateSet t;
    t.StartBody = QStringLiteral("<html><body>\r\n<h1>Fotos del $DATE</h1>");
    t.EndBody = QStringLiteral("<p>$TIME</p>\r\n</body></html>");
    t.StartGroup1 = QStringLiteral("<tr class=\"par\">");
    t.EndGroup1 = QStringLiteral("</tr>");
    t.StartGroup2 = QStringLiteral("<tr class=\"impar\">");
    t.EndGroup2 = QStringLiteral("</tr>");
    t.MiddleThumbnail = QStringLiteral("  ");
    t.Group = 4;
    if (withDetails) {
        t.DefTextPairs = QStringLiteral(
            "<td><a href=\"$FILE\"><img src=\"$FILE\" alt=\"$NAME\"></a><br>$NAME, $KSIZE KB "
            "($SIZE bytes), $TIME, #$NUMB</td>");
    } else {
        t.DefTextPairs = QStringLiteral(
            "<td><a href=\"$FILE\"><img src=\"$FILE\" alt=\"$NAME\"></a><br>$NAME #$NUMB</td>");
    }
    t.DefTextNones = t.DefTextPairs;
    return t;
}

void pageRun(benchmark::State &state, const PictureDirectory &pictures, bool withDetails)
{
    galerix::PageGenerator generator;
    generator.setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    generator.setRelativePrefix(galerix::RelativePath(QStringLiteral("/home/ana/Web"),
                                                      QStringLiteral("/home/ana/Fotos")));
    const galerix::TemplateSet t = templates(withDetails);
    galerix::OutputLines out;
    for (auto _ : state) {
        generator.WritePage(t, pictures.path(), out);
        benchmark::DoNotOptimize(out.text().constData());
    }
    state.counters["page_MB"] = double(out.text().size()) * 2 / 1e6;
}

void BM_BareListing(benchmark::State &state) { bareListing(state, asciiPictures()); }
void BM_PageRun(benchmark::State &state) { pageRun(state, asciiPictures(), true); }
void BM_PageRunNamesOnly(benchmark::State &state) { pageRun(state, asciiPictures(), false); }
void BM_BareListingAccented(benchmark::State &state) { bareListing(state, accentedPictures()); }
void BM_PageRunAccented(benchmark::State &state) { pageRun(state, accentedPictures(), true); }
void BM_BareListingMixed(benchmark::State &state) { bareListing(state, mixedPictures()); }
void BM_PageRunMixed(benchmark::State &state) { pageRun(state, mixedPictures(), true); }

BENCHMARK(BM_BareListing)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PageRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PageRunNamesOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareListingAccented)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PageRunAccented)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareListingMixed)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PageRunMixed)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps the mean time of each benchmark for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_ms[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void printRatio(const char *page, const char *listing) const
    {
        const auto p = m_ms.find(page);
        const auto l = m_ms.find(listing);
        if (p == m_ms.end() || l == m_ms.end())
            return;
        std::printf("%-24s %9.1f ms / %-24s %9.1f ms = %.2f (goal: at most 1.50)\n", page,
                    p->second, listing, l->second, p->second / l->second);
    }

private:
    std::map<std::string, double> m_ms;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.printRatio("BM_PageRun/min_time:2.000/real_time", "BM_BareListing/min_time:2.000/real_time");
    reporter.printRatio("BM_PageRunNamesOnly/min_time:2.000/real_time", "BM_BareListing/min_time:2.000/real_time");
    reporter.printRatio("BM_PageRunAccented/min_time:2.000/real_time",
                        "BM_BareListingAccented/min_time:2.000/real_time");
    reporter.printRatio("BM_PageRunMixed/min_time:2.000/real_time",
                        "BM_BareListingMixed/min_time:2.000/real_time");
    benchmark::Shutdown();
    return 0;
}
