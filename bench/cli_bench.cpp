// `galerix --generate` as a whole process (start-up, store, listing, page,
// file) over a directory of 100,000 pictures, beside two yardsticks run the
// same way: a `find` listing of the directory with names, sizes and times,
// and cli_bench.py, a short Python script writing the same page. Prints the
// wall time of each and the ratios galerix/find and galerix/python.
//
//   cli_bench [--benchmark_filter=...]   (Release or RelWithDebInfo build)

#include "platform/store/Registry.h"
#include "schemes/SchemeLayout.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

extern char **environ;

#include "BenchSupport.h"

namespace {

using galerix::bench::wallMs;

constexpr int PictureCount = 100000;

const QString Entry = QStringLiteral("<td><a href=\"$FILE\"><img src=\"$FILE\" alt=\"$NAME\"></a><br>"
                                     "$NAME, $KSIZE KB ($SIZE bytes), $TIME, #$NUMB</td>");

// The pictures, a store whose default scheme writes them, and room for pages.
class Setting
{
public:
    Setting()
    {
        const QString root = m_dir.path();
        m_pictures = root + QStringLiteral("/Fotos");
        m_config = root + QStringLiteral("/config");
        m_page = root + QStringLiteral("/page.html");
        ::mkdir(QFile::encodeName(m_pictures).constData(), 0755);
        // The page's own directory: --base must name one that exists.
        ::mkdir(QFile::encodeName(QString::fromStdString(base())).constData(), 0755);
        for (int i = 0; i < PictureCount; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/Vacaciones %06d.%s", i, i % 2 ? "gif" : "jpg");
            const QByteArray path = QFile::encodeName(m_pictures) + name;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                (void)::ftruncate(fd, (i * 7919) % 3000000); // sparse: sizes cost nothing
                ::close(fd);
            }
        }
        galerix::Registry store(m_config + QStringLiteral("/galerix/registry.db"));
        const QString scheme = galerix::layout::schemeKey(QString());
        store.writeString(scheme + QStringLiteral("\\Tags"), QStringLiteral("StartBody"),
                          QStringLiteral("<table>"));
        store.writeString(scheme + QStringLiteral("\\Tags"), QStringLiteral("EndBody"),
                          QStringLiteral("</table>"));
        store.writeString(scheme + QStringLiteral("\\Tags"), QStringLiteral("Group"), QStringLiteral("0"));
        store.writeString(scheme + QStringLiteral("\\DefText"), QStringLiteral("DefTextPairs"), Entry);
        store.writeString(scheme + QStringLiteral("\\DefText"), QStringLiteral("DefTextNones"), Entry);
    }

    std::string pictures() const { return m_pictures.toStdString(); }
    std::string base() const { return m_dir.path().toStdString() + "/Web"; }
    std::string config() const { return m_config.toStdString(); }
    std::string page() const { return m_page.toStdString(); }
    qint64 pageSize() const { return QFileInfo(m_page).size(); }

private:
    QTemporaryDir m_dir;
    QString m_pictures, m_config, m_page;
};

const Setting &setting()
{
    static const Setting s;
    return s;
}

// Runs a program with its standard output in `output`; its wall time in ms,
// or a negative number when it failed.
double runTimed(const std::vector<std::string> &arguments, const std::string &output)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    // The store of the bench, never the user's.
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + setting().config()};
    for (char **e = environ; *e; ++e) {
        if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
            environment.emplace_back(*e);
    }
    std::vector<char *> envp;
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const double start = wallMs();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double elapsed = wallMs() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

enum Runner { Galerix, Find, Python, RunnerCount };

double runOnce(Runner runner)
{
    const Setting &s = setting();
    const std::string discard = s.page() + ".out";
    switch (runner) {
    case Galerix:
        return runTimed({GALERIX_PROGRAM, "--generate", "--base", s.base(), "--examine", s.pictures(),
                         "--output", s.page()},
                        discard);
    case Find:
        return runTimed({"find", s.pictures(), "-maxdepth", "1", "-type", "f", "-printf", "%f\t%s\t%T@\n"},
                        discard);
    case Python:
        return runTimed({"python3", GALERIX_BENCH_SCRIPT, s.pictures(), "../Fotos/", s.page() + ".py"},
                        discard);
    case RunnerCount: break;
    }
    return -1;
}

// Each iteration runs all three in turns first, so that the load of a shared
// machine weighs on each alike.
void BM_WholeProcess(benchmark::State &state)
{
    setting();
    for (int r = 0; r < RunnerCount; ++r) {
        if (runOnce(Runner(r)) < 0) { // also warms the directory's caches
            state.SkipWithError("a program failed: see cli_bench's arguments");
            return;
        }
    }
    std::array<double, RunnerCount> total{};
    int first = 0;
    for (auto _ : state) {
        double iteration = 0;
        for (int k = 0; k < RunnerCount; ++k) {
            const int r = (first + k) % RunnerCount;
            const double ms = runOnce(Runner(r));
            if (ms < 0) {
                state.SkipWithError("a program failed part way");
                return;
            }
            total[r] += ms;
            iteration += ms;
        }
        first = (first + 1) % RunnerCount;
        state.SetIterationTime(iteration / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["galerix_ms"] = total[Galerix] / n;
    state.counters["find_ms"] = total[Find] / n;
    state.counters["python_ms"] = total[Python] / n;
    state.counters["galerix/find"] = total[Galerix] / total[Find];
    state.counters["galerix/python"] = total[Galerix] / total[Python];
    state.counters["page_MB"] = double(setting().pageSize()) / 1e6;
}

BENCHMARK(BM_WholeProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

// Prints the figures again, one line, at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            auto counter = [&](const char *name) { return double(run.counters.at(name)); };
            m_summary += "galerix --generate " + std::to_string(counter("galerix_ms")) + " ms, find "
                + std::to_string(counter("find_ms")) + " ms, python " + std::to_string(counter("python_ms"))
                + " ms; galerix/find " + std::to_string(counter("galerix/find")) + ", galerix/python "
                + std::to_string(counter("galerix/python")) + "\n";
        }
    }
    const std::string &summary() const { return m_summary; }

private:
    std::string m_summary;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%s", reporter.summary().c_str());
    benchmark::Shutdown();
    return 0;
}
