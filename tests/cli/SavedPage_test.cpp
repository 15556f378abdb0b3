// The page the command line writes is the file "Guardar" of the result
// window saves, byte for byte, also for names and templates that hold what
// the window's code view takes for ends of lines.
#include "CliSupport.h"
#include "cli/PageJob.h"
#include "generator/PageGenerator.h"
#include "ui/result/TResultForm.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace galerix;
using namespace galerix::test;

namespace {

TEST(SavedPage, CommandLinePageEqualsTheResultWindowsSavedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pictures = dir.path() + QStringLiteral("/Fotos");
    QDir().mkpath(pictures);
    const QString names[] = {
        QStringLiteral("plain.gif"),
        QStringLiteral("line\nbreak.gif"),
        QStringLiteral("carriage\rreturn.jpg"),
        QStringLiteral("para") + QChar(0x2029) + QStringLiteral("graph.gif"),
        QStringLiteral("line") + QChar(0x2028) + QStringLiteral("separator.jpg"),
        QStringLiteral("non") + QChar(0xFDD0) + QStringLiteral("char.jpg"),
        QStringLiteral("año & <b>.gif"),
    };
    for (const QString &name : names)
        writeBytes(pictures + u'/' + name, QByteArray(1500, 'x'));

    PageJob job;
    job.templates.StartBody = QStringLiteral("<html>\r\n<body>") + QChar(0x2029) + QStringLiteral("<ul>");
    job.templates.EndBody = QStringLiteral("</ul>\n</body>\r</html>");
    job.templates.StartGroup1 = QStringLiteral("<tr>");
    job.templates.EndGroup1 = QStringLiteral("</tr>");
    job.templates.StartGroup2 = QStringLiteral("<tr class=\"b\">");
    job.templates.EndGroup2 = QString();
    job.templates.MiddleThumbnail = QStringLiteral(" ") + QChar(0xFDD1);
    job.templates.Group = 2;
    job.templates.DefTextPairs = QStringLiteral("<a href=\"$FILE\">$NAME</a> $KSIZE KiB $NUMB");
    job.templates.DefTextNones = QStringLiteral("<i>$NAME</i>\r\n$SIZE");
    job.base = dir.path();
    job.examined = pictures;

    PageGenerator forCommandLine;
    const QByteArray page = writePage(job, forCommandLine);

    TResultForm resultForm{HtmlViewFactory{}};
    PageGenerator forWindow;
    forWindow.setRelativePrefix(QStringLiteral("Fotos/"));
    forWindow.WritePage(job.templates, job.examined + u'/', resultForm.outputLines());
    resultForm.ShowResult();
    const QByteArray saved = resultForm.editorText().toUtf8();

    EXPECT_EQ(page, saved);
    // Whatever ends a line in the code view stays inside a name.
    EXPECT_TRUE(page.contains("line&#8232;separator"));
    EXPECT_TRUE(page.contains("para&#8233;graph"));
    EXPECT_TRUE(page.contains("non&#64976;char"));
    EXPECT_TRUE(page.contains("line&#10;break"));
}

} // namespace
