// The directory tree on big and deep folders:
//   Expand       expanding a node with 20,000 subdirectories, as the user does
//                (read, sort, nodes, the probes of the rows in view, one paint),
//                with its time over a bare listing and sort of the same names
//                measured in the same iterations (counter "x_bare", medians);
//   ReadOnly     ReadDirectory of that node alone;
//   ProbeAll     the probe of all 20,000 children (what expanding would cost
//                if every child were probed at once);
//   BareListing  readdir and std::sort of the names;
//   SelectDeep   SelectPath of a directory 30 levels down.
#include "dirtree/DirTree.h"
#include "platform/volumes/Volumes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace galerix;

constexpr int WideFolders = 20000;
constexpr int DeepLevels = 30;

// Two volumes in a temporary directory: "wide" with 20,000 empty
// subdirectories, "deep" with a chain of 30 levels, each with a sibling.
class Machine
{
public:
    static Machine &get()
    {
        static Machine machine;
        return machine;
    }

    QString wide;
    QString deepTarget;
    VolumeSources sources;

private:
    Machine()
    {
        const QString base = QDir(m_temp.path()).canonicalPath();
        wide = base + QStringLiteral("/home/wide");
        for (int i = 0; i < WideFolders; ++i)
            QDir().mkpath(
                wide + QStringLiteral("/Carpeta %1").arg(i * 7919 % WideFolders, 5, 10, QLatin1Char('0')));
        QString deep = base + QStringLiteral("/home/deep");
        for (int level = 1; level <= DeepLevels; ++level) {
            QDir().mkpath(deep + QStringLiteral("/side%1/below").arg(level));
            deep += QStringLiteral("/level%1").arg(level);
        }
        QDir().mkpath(deep);
        deepTarget = deep;

        QFile table(base + QStringLiteral("/mountinfo"));
        if (table.open(QIODevice::WriteOnly)) {
            table.write("30 1 8:1 / " + QFile::encodeName(wide) + " rw - ext4 /dev/wide rw\n");
            table.write("31 1 8:2 / " + QFile::encodeName(base + QStringLiteral("/home/deep"))
                        + " rw - ext4 /dev/deep rw\n");
        }
        sources.mountTable = table.fileName();
        sources.sysBlock = base + QStringLiteral("/sys/block");
        sources.devDir = base + QStringLiteral("/dev");
        sources.labelDir = base + QStringLiteral("/dev/disk/by-label");
        sources.userParents = {base + QStringLiteral("/home/")};
    }

    QTemporaryDir m_temp;
};

std::unique_ptr<TDirTree> makeTree()
{
    auto tree = std::make_unique<TDirTree>(Machine::get().sources);
    tree->resize(300, 600);
    tree->show();
    QApplication::processEvents();
    return tree;
}

double bareListingAndSort(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(QFile::encodeName(path).constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    benchmark::DoNotOptimize(names.data());
    return double(timer.nsecsElapsed());
}

void BareListing(benchmark::State &state)
{
    const QString wide = Machine::get().wide;
    for (auto _ : state)
        bareListingAndSort(wide);
}

TDirNode *freshWideNode(TDirTree &tree)
{
    tree.ReadDrives();
    return tree.FindPathNode(Machine::get().wide);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void Expand(benchmark::State &state)
{
    const QString wide = Machine::get().wide;
    auto tree = makeTree();
    std::vector<double> expand;
    std::vector<double> bare;
    for (auto _ : state) {
        // Whichever runs second finds the folder in the caches: the two take
        // turns.
        const bool bareFirst = expand.size() % 2 == 0;
        state.PauseTiming();
        TDirNode *node = freshWideNode(*tree);
        if (bareFirst)
            bare.push_back(bareListingAndSort(wide));
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        node->setExpanded(true);
        tree->viewport()->repaint();
        expand.push_back(double(timer.nsecsElapsed()));

        if (!bareFirst) {
            state.PauseTiming();
            bare.push_back(bareListingAndSort(wide));
            state.ResumeTiming();
        }
    }
    // Medians: the machine may be busy with other work now and then.
    state.counters["x_bare"] = median(expand) / median(bare);
    state.counters["bare_ms"] = median(bare) / 1e6;
}

void ReadOnly(benchmark::State &state)
{
    auto tree = makeTree();
    for (auto _ : state) {
        state.PauseTiming();
        TDirNode *node = freshWideNode(*tree);
        state.ResumeTiming();
        tree->ReadDirectory(node);
    }
}

void ProbeAll(benchmark::State &state)
{
    auto tree = makeTree();
    TDirNode *node = freshWideNode(*tree);
    tree->ReadDirectory(node);
    for (auto _ : state)
        tree->ProbeChildren(node);
}

void SelectDeep(benchmark::State &state)
{
    auto tree = makeTree();
    const QString target = Machine::get().deepTarget;
    for (auto _ : state) {
        state.PauseTiming();
        tree->ReadDrives();
        state.ResumeTiming();
        tree->SelectPath(target);
    }
    if (tree->SelectedPath() != target + QLatin1Char('/'))
        state.SkipWithError("the deep directory was not selected");
}

BENCHMARK(BareListing)->Unit(benchmark::kMillisecond);
BENCHMARK(Expand)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ReadOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ProbeAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SelectDeep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Machine::get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
