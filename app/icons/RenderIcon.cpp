// Renders the program's SVG icon to the PNG sizes the hicolor theme keeps, at
// build time: desktops that do not scale SVG icons (and menus at 16 px, where
// a scaled drawing blurs) take these.
//
//   galerix_render_icon SVG OUTPUT_DIR NAME SIZE...
//
// writes OUTPUT_DIR/SIZExSIZE/apps/NAME.png for each SIZE.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool renderOne(QSvgRenderer &renderer, int size, const QString &outputDir, const QString &name)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();

    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outputDir).arg(size);
    if (!QDir().mkpath(folder))
        return false;
    return image.save(folder + u'/' + name + QStringLiteral(".png"), "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    // No application object: painting shapes into an image needs neither a
    // display nor the platform plugin, and the icon has no text.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.size() < 5) {
        std::fputs("usage: galerix_render_icon SVG OUTPUT_DIR NAME SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(arguments[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "galerix_render_icon: cannot read '%s'\n", qPrintable(arguments[1]));
        return 1;
    }
    for (qsizetype i = 4; i < arguments.size(); ++i) {
        bool ok = false;
        const int size = arguments[i].toInt(&ok);
        if (!ok || size <= 0 || !renderOne(renderer, size, arguments[2], arguments[3])) {
            std::fprintf(stderr, "galerix_render_icon: cannot write the %s px image\n",
                         qPrintable(arguments[i]));
            return 1;
        }
    }
    return 0;
}
