// The page run over a directory of 100,000 pictures (half .gif, half .jpg)
// against a bare listing of the same directory: readdir and stat of every
// entry, keeping names, sizes and times. Prints both and their ratio; the
// page run should cost at most 1.3 times the bare listing. Directories:
// ASCII names (with a full template, and with one that needs no sizes or
// times), accented names that share a beginning, accented names that do not.
//
//   generator_bench [--benchmark_filter=...]   (Release or RelWithDebInfo build)

#include "BenchSupport.h"
#include "generator/PageGenerator.h"
#include "generator/RelativePath.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using galerix::bench::bareListing;
using galerix::bench::wallMs;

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
    static const char *const words[]
        = {"A\xc3\xb1o ", "Ni\xc3\xb1os ", "Canci\xc3\xb3n ", "\xc3\x89poca ", "Caf\xc3\xa9 ", "Mar "};
    static const PictureDirectory dir([](int i) { return numbered(words[i % 6], i); });
    return dir;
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

double processCpuMs()
{
    timespec ts;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Each iteration times both, one right after the other and in turns first,
// so that the load of a shared machine weighs on both alike.
void pageAgainstListing(benchmark::State &state, const PictureDirectory &pictures, bool withDetails)
{
    const QByteArray path = QFile::encodeName(pictures.path());
    galerix::PageGenerator generator;
    generator.setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    generator.setRelativePrefix(
        galerix::RelativePath(QStringLiteral("/home/ana/Web"), QStringLiteral("/home/ana/Fotos")));
    const galerix::TemplateSet t = templates(withDetails);
    galerix::OutputLines out;

    double listingWall = 0, listingCpu = 0, pageWall = 0, pageCpu = 0;
    auto timeListing = [&] {
        const double w = wallMs(), c = processCpuMs();
        bareListing(path);
        listingWall += wallMs() - w;
        listingCpu += processCpuMs() - c;
    };
    auto timePage = [&] {
        const double w = wallMs(), c = processCpuMs();
        generator.WritePage(t, pictures.path(), out);
        benchmark::DoNotOptimize(out.text().constData());
        pageWall += wallMs() - w;
        pageCpu += processCpuMs() - c;
    };
    bool listingFirst = true;
    for (auto _ : state) {
        const double start = wallMs();
        if (listingFirst) {
            timeListing();
            timePage();
        } else {
            timePage();
            timeListing();
        }
        listingFirst = !listingFirst;
        state.SetIterationTime((wallMs() - start) / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["listing_ms"] = listingWall / n;
    state.counters["page_ms"] = pageWall / n;
    state.counters["ratio"] = pageWall / listingWall;
    state.counters["cpu_ratio"] = pageCpu / listingCpu;
    state.counters["page_MB"] = double(out.text().size()) * 2 / 1e6;
}

void BM_Ascii(benchmark::State &state)
{
    pageAgainstListing(state, asciiPictures(), true);
}
void BM_AsciiNamesOnly(benchmark::State &state)
{
    pageAgainstListing(state, asciiPictures(), false);
}
void BM_Accented(benchmark::State &state)
{
    pageAgainstListing(state, accentedPictures(), true);
}
void BM_Mixed(benchmark::State &state)
{
    pageAgainstListing(state, mixedPictures(), true);
}

BENCHMARK(BM_Ascii)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_AsciiNamesOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_Accented)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_Mixed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

// Prints the figures of each benchmark again, one line each, at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            char line[256];
            auto counter = [&](const char *name) {
                const auto found = run.counters.find(name);
                return found == run.counters.end() ? 0.0 : double(found->second);
            };
            std::snprintf(line, sizeof line,
                          "%-20s page run %8.1f ms, bare listing %8.1f ms: ratio %.2f (CPU %.2f), goal 1.30",
                          run.run_name.function_name.c_str(), counter("page_ms"), counter("listing_ms"),
                          counter("ratio"), counter("cpu_ratio"));
            m_lines.emplace_back(line);
        }
    }

    void printSummary() const
    {
        std::printf("\n");
        for (const std::string &line : m_lines)
            std::printf("%s\n", line.c_str());
    }

private:
    std::vector<std::string> m_lines;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
