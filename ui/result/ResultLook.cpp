#include "ui/result/ResultLook.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

namespace galerix {

QIcon toolIcon(const QWidget *widget, const char *name, QStyle::StandardPixmap fallback)
{
    const QString plain = QString::fromLatin1(name);
    for (const QString &candidate : {plain, plain + QStringLiteral("-symbolic")}) {
        if (QIcon::hasThemeIcon(candidate))
            return QIcon::fromTheme(candidate);
    }
    return widget->style()->standardIcon(fallback, nullptr, widget);
}

// The platform theme's fixed font comes first; where it names none that is
// really fixed (the offscreen platform, a bare desktop) the font database is
// asked by style hint, and then for any family it knows to be fixed pitch.
QFont monospaceFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(font).fixedPitch())
        return font;
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (QFontInfo(font).fixedPitch())
        return font;
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) {
            font.setFamilies({family});
            break;
        }
    }
    return font;
}

} // namespace galerix
