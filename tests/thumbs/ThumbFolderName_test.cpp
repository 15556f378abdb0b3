/*
 * Hands folder names to checkThumbFolder as plain strings and expects an Error for a name that is
 * refused and no exception for one that is accepted. No directory is set up, so the verdict rests
 * on the text alone. The last test reads the message itself, whose language comes from
 * msg::currentLanguage(), a setting the tests assign through the reference it returns.
 */
#include "platform/base/Error.h"
#include "platform/base/Language.h"
#include "thumbs/ThumbSettings.h"

#include <gtest/gtest.h>

using namespace galerix;

namespace {

TEST(ThumbFolderNameTest, NamesThatCouldLeaveTheBaseOrCannotBeAFolderAreRefused)
{
    // One letter more than the longest part the next test accepts.
    const QString longPart(256, u'a');
    // Refused although it is well under 255 characters: a part is measured in UTF-8 bytes, not in
    // letters.
    const QString longInUtf8(128, u'ñ'); // 128 characters, 256 bytes
    for (const QString &name : {QString(),
                                QStringLiteral("/tmp/mini"),
                                QStringLiteral(".."),
                                QStringLiteral("a/../b"),
                                QStringLiteral("./a"),
                                QStringLiteral("a/."),
                                QStringLiteral("a//b"),
                                QStringLiteral("a/"),
                                QStringLiteral("mini\nturas"),
                                QStringLiteral("mini\tturas"),
                                QStringLiteral("a\u2028b"),
                                QStringLiteral("a\u0085b"),
                                QStringLiteral(" "),
                                QStringLiteral(" mini"),
                                QStringLiteral("mini "),
                                QStringLiteral("img/ mini"),
                                QStringLiteral("img /mini"),
                                QStringLiteral("mini\u00A0"),
                                longPart,
                                longInUtf8})
        EXPECT_THROW(checkThumbFolder(name), Error) << name.toStdString();
}

TEST(ThumbFolderNameTest, RelativeNamesNestedOrNotAreFine)
{
    const QString longestPart(255, u'a');
    // Spaces are fine inside a part, as in "fotos de [2024]"; only those at either end of a part
    // are refused above.
    for (const QString &name :
         {QStringLiteral("miniaturas"), QStringLiteral("img/mini"), QStringLiteral(".thumbs"),
          QStringLiteral("fotos de [2024]"), QStringLiteral("ñandú"), longestPart})
        EXPECT_NO_THROW(checkThumbFolder(name)) << name.toStdString();
}

TEST(ThumbFolderNameTest, TheMessageNamesTheFolderAndWhyInTheCurrentLanguage)
{
    msg::currentLanguage() = msg::Language::English;
    try {
        checkThumbFolder(QStringLiteral("a/../b"));
        // Reached only when nothing was thrown; without it an accepted name would pass the test
        // unnoticed.
        ADD_FAILURE();
    } catch (const Error &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("the thumbnail folder name 'a/../b' cannot be used: it may not have '.' or "
                                 "'..' parts"));
    }
    msg::currentLanguage() = msg::Language::Spanish;
    try {
        checkThumbFolder(QStringLiteral("a\nb"));
        ADD_FAILURE();
    } catch (const Error &error) {
        // The line break is not shown as one: the message stays one line.
        EXPECT_EQ(error.message(),
                  QStringLiteral("El nombre de la carpeta de miniaturas «a\uFFFDb» no sirve: tiene "
                                 "caracteres de control o saltos de línea"));
    }
}

} // namespace
