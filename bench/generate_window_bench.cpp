// "&Generar" over a directory of 100,000 pictures, from the click to the
// result window shown and painted with the top of the page in its code view
// (the goal: one second), and on to the whole page in the code view. Beside
// them: a bare listing of the same directory (readdir and stat), and the
// page shown the plain way, one step after the other without the saves: the
// page run, then the code view filled with the whole text at once and
// painted. Prints the peak memory of the process too. And "&Generar" of a
// set over 5,000 albums: from the click to its progress dialog on the screen,
// against the walk of those albums alone.
//
//   generate_window_bench [--benchmark_filter=...]   (Release or RelWithDebInfo build)
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise
// (xvfb-run with QT_QPA_PLATFORM=xcb gives a real X server).

#include "BenchSupport.h"
#include "generator/PageGenerator.h"
#include "generator/TemplateSet.h"
#include "platform/pictures/AlbumTree.h"
#include "platform/store/Registry.h"
#include "platform/volumes/Volumes.h"
#include "schemes/SchemeControls.h"
#include "ui/main/TMainForm.h"
#include "ui/result/TResultForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using galerix::bench::bareListing;
using galerix::bench::wallMs;

constexpr int PictureCount = 100000;

// A temporary home with a web folder, and the folder of pictures below it.
class WebFolders
{
public:
    explicit WebFolders(const QString &examined)
    {
        m_base = m_dir.path() + QStringLiteral("/web/");
        m_pictures = m_base + examined + u'/';
        ::mkdir(QFile::encodeName(m_base).constData(), 0755);
        ::mkdir(QFile::encodeName(m_pictures).constData(), 0755);
    }
    const QString &base() const { return m_base; }
    const QString &pictures() const { return m_pictures; }
    QString home() const { return m_dir.path(); }

    // An empty file: the page run and the walk look at names only.
    static void touch(const QByteArray &path)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::close(fd);
    }

private:
    QTemporaryDir m_dir;
    QString m_base;
    QString m_pictures;
};

// A home with a web folder and 100,000 pictures below it, and its own store.
class Setting : public WebFolders
{
public:
    Setting()
        : WebFolders(QStringLiteral("Fotos"))
    {
        const QByteArray folder = QFile::encodeName(pictures());
        for (int i = 0; i < PictureCount; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Vacaciones %06d.%s", i, i % 2 ? "gif" : "jpg");
            touch(folder + name);
        }
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + QStringLiteral("/config")));
        qputenv("HOME", QFile::encodeName(home()));
    }
};

Setting &setting()
{
    static Setting s;
    return s;
}

void setTemplates(galerix::TMainForm &form)
{
    form.StartBody->setPlainText(QStringLiteral("<html><body>\n<h1>Fotos del $DATE</h1>\n<table>"));
    form.EndBody->setPlainText(QStringLiteral("</table>\n<p>$TIME</p>\n</body></html>"));
    form.StartGroup1->setPlainText(QStringLiteral("<tr class=\"par\">"));
    form.EndGroup1->setPlainText(QStringLiteral("</tr>"));
    form.StartGroup2->setPlainText(QStringLiteral("<tr class=\"impar\">"));
    form.EndGroup2->setPlainText(QStringLiteral("</tr>"));
    form.MiddleThumbnail->setPlainText(QStringLiteral("  "));
    const QString entry = QStringLiteral("<td><a href=\"$FILE\"><img src=\"$FILE\" alt=\"$NAME\"></a><br>"
                                         "$NAME, $KSIZE KB ($SIZE bytes), $TIME, #$NUMB</td>");
    form.DefTextPairs->setPlainText(entry);
    form.DefTextNones->setPlainText(entry);
    form.GroupCant->setValue(4);
}

void BM_GenerateToWindow(benchmark::State &state)
{
    Setting &s = setting();
    galerix::Registry registry(galerix::Registry::defaultDatabasePath());
    galerix::PageGenerator generator;
    galerix::TMainForm form(registry, generator, galerix::VolumeSources{});
    form.FormCreate();
    galerix::TResultForm result(galerix::HtmlViewFactory{});
    result.setBasePathSource([&form] { return form.selectedPath(galerix::SchemeTree::Base); });
    form.setResultForm(&result);
    form.show();
    setTemplates(form);
    form.selectPath(galerix::SchemeTree::Base, s.base());
    form.selectPath(galerix::SchemeTree::Examined, s.pictures());
    QApplication::processEvents();

    double toWindow = 0, toWholePage = 0, listing = 0, page = 0, fill = 0;
    bool listingFirst = true;
    for (auto _ : state) {
        result.hide();
        QApplication::processEvents();
        const double start = wallMs();
        auto timeListing = [&] {
            const double w = wallMs();
            bareListing(QFile::encodeName(s.pictures()));
            listing += wallMs() - w;
        };
        if (listingFirst)
            timeListing();
        const double click = wallMs();
        form.Button1Click();
        // The page is made off the window's thread; the window counts as
        // there once it has painted its code view.
        while (!result.isVisible())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        result.Memo1->viewport()->repaint();
        toWindow += wallMs() - click;
        while (!result.isPageComplete())
            QApplication::processEvents();
        result.Memo1->viewport()->repaint();
        toWholePage += wallMs() - click;
        if (!listingFirst)
            timeListing();
        listingFirst = !listingFirst;

        // The same page shown the plain way, one step after the other.
        result.hide();
        result.Memo1->clear();
        QApplication::processEvents();
        double w = wallMs();
        generator.WritePage(form.templates(), s.pictures(), result.outputLines());
        page += wallMs() - w;
        w = wallMs();
        result.Memo1->setPlainText(result.outputLines().text());
        result.show();
        QApplication::processEvents();
        result.Memo1->viewport()->repaint();
        fill += wallMs() - w;
        state.SetIterationTime((wallMs() - start) / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["click_to_window_ms"] = toWindow / n;
    state.counters["click_to_whole_page_ms"] = toWholePage / n;
    state.counters["page_run_ms"] = page / n;
    state.counters["code_view_fill_ms"] = fill / n;
    state.counters["plain_way_ms"] = (page + fill) / n;
    state.counters["bare_listing_ms"] = listing / n;
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
    std::printf("\nclick to window %.0f ms (goal 1000), to the whole page in the code view %.0f ms; "
                "the plain way, without the saves %.0f ms (page run %.0f ms, code view filled at once and "
                "painted %.0f ms): "
                "ratio %.2f to the window, %.2f to the whole page; bare listing %.0f ms; peak %.0f MB\n",
                toWindow / n, toWholePage / n, (page + fill) / n, page / n, fill / n,
                toWindow / (page + fill), toWholePage / (page + fill), listing / n,
                double(usage.ru_maxrss) / 1024);
}

BENCHMARK(BM_GenerateToWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A tree of 5,000 albums, one picture each, for the walk before any picture is read.
class AlbumTree : public WebFolders
{
public:
    AlbumTree()
        : WebFolders(QStringLiteral("Viajes"))
    {
        const QByteArray top = QFile::encodeName(pictures());
        for (int i = 0; i < AlbumCount; ++i) {
            char folder[64];
            std::snprintf(folder, sizeof folder, "Viaje %05d", i);
            ::mkdir((top + folder).constData(), 0755);
            touch(top + folder + "/foto.jpg");
        }
    }
    static constexpr int AlbumCount = 5000;
};

// "&Generar" of a set over 5,000 albums: from the click to the progress
// dialog on the screen (the goal: 100 ms, while the albums are still being
// found), and to the set shown; beside them, the walk of the albums alone.
void BM_ProgressDialogOnAlbums(benchmark::State &state)
{
    static AlbumTree tree;
    galerix::Registry registry(galerix::Registry::defaultDatabasePath());
    galerix::PageGenerator generator;
    galerix::TMainForm form(registry, generator, galerix::VolumeSources{});
    form.FormCreate();
    galerix::TResultForm result(galerix::HtmlViewFactory{});
    form.setResultForm(&result);
    setTemplates(form);
    form.findChild<QSpinBox *>(QStringLiteral("AlbumDepth"))->setValue(1);
    form.show();
    form.selectPath(galerix::SchemeTree::Base, tree.base());
    form.selectPath(galerix::SchemeTree::Examined, tree.pictures());
    QApplication::processEvents();

    double toDialog = 0, toSet = 0, walk = 0;
    for (auto _ : state) {
        result.hide();
        QApplication::processEvents();
        const double click = wallMs();
        form.Button1Click();
        QWidget *dialog = nullptr;
        while (!dialog || !dialog->isVisible()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            dialog = form.findChild<QWidget *>(QStringLiteral("PictureProgress"));
            if (result.isVisible())
                break; // over before the dialog was due
        }
        toDialog += wallMs() - click;
        while (!result.isVisible())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        toSet += wallMs() - click;

        const double w = wallMs();
        galerix::AlbumRules rules;
        rules.depth = 1;
        galerix::findAlbums(QFile::encodeName(tree.pictures()), rules);
        walk += wallMs() - w;
        state.SetIterationTime((wallMs() - click) / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["click_to_dialog_ms"] = toDialog / n;
    state.counters["click_to_set_ms"] = toSet / n;
    state.counters["walk_ms"] = walk / n;
    std::printf("\nclick to the progress dialog %.0f ms (goal 100), to the set shown %.0f ms; the walk of "
                "%d albums alone %.0f ms: ratio %.2f of the dialog to the walk\n",
                toDialog / n, toSet / n, AlbumTree::AlbumCount, walk / n, walk > 0 ? toDialog / walk : 0.0);
}

BENCHMARK(BM_ProgressDialogOnAlbums)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setting(); // the pictures and the store's place, before anything reads them
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
