#include "app/PlatformInit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <gtest/gtest.h>

namespace galerix {
namespace {

TEST(ProgramIcon, IsAnImageThatRenders)
{
    const QIcon icon(QStringLiteral(":/galerix/icons/galerix.svg"));
    const QPixmap pixmap = icon.pixmap(64, 64);
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), QSize(64, 64));
}

TEST(InitApplication, NamesTheProgramAndGivesItsWindowsTheIcon)
{
    initApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Galerix"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("galerix"));
    EXPECT_FALSE(QGuiApplication::windowIcon().pixmap(32, 32).isNull());
}

} // namespace
} // namespace galerix
