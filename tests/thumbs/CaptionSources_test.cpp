/*
 * Checks how the caption-source setting is read into an ordered list of sources. Blank text stands
 * for the default order, a repeated word keeps its first place, and "none" on its own gives an
 * empty list. The same word splitting is compared with that of the picture types, and bad words
 * must raise an Error whose message follows the current language. That language is shared by the
 * whole process, so the test that changes it sets it to Spanish at its end.
 */
#include "thumbs/CaptionSources.h"

#include "platform/base/Error.h"
#include "platform/base/Language.h"
#include "platform/pictures/PictureTypes.h"

#include <gtest/gtest.h>

namespace galerix::test {
namespace {

using S = thumbs::CaptionSource;

TEST(CaptionSources, ReadsTheListInItsOrder)
{
    const struct
    {
        const char *text;
        std::vector<S> sources;
    } cases[] = {
        {"", {S::Txt, S::Xmp, S::Iptc, S::Exif}},
        {" \t, ", {S::Txt, S::Xmp, S::Iptc, S::Exif}},
        {"txt xmp iptc exif", {S::Txt, S::Xmp, S::Iptc, S::Exif}},
        {"EXIF,Iptc;\txmp", {S::Exif, S::Iptc, S::Xmp}},
        {"xmp txt xmp", {S::Xmp, S::Txt}},
        {"none", {}},
        {" NONE ", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thumbs::parseCaptionSources(QString::fromUtf8(c.text)), c.sources) << c.text;
    // The defaults written out and a null QString must parse alike, so the constant cannot drift
    // from what a missing setting gives.
    EXPECT_EQ(thumbs::parseCaptionSources(thumbs::DefaultCaptionSources.toString()),
              thumbs::parseCaptionSources(QString()));
}

// Picture types and caption sources are written alike: blanks, commas and
// semicolons, in any number and mix.
TEST(CaptionSources, SplitLikeThePictureTypes)
{
    const char *separators[] = {" ", ",", ";", " , ", "\t;\n", ";;", ", ;"};
    for (const char *separator : separators) {
        const QString between = QString::fromUtf8(separator);
        // Separators also stand at both ends, so ";;" gives ";;exif;;txt;;", which must still
        // split into two words with no empty one before, between or after them.
        const QString sources = between + "exif" + between + "txt" + between;
        const QString types = between + "png" + between + "gif" + between;
        EXPECT_EQ(settingWords(sources), QStringList({"exif", "txt"})) << separator;
        EXPECT_EQ(thumbs::parseCaptionSources(sources), std::vector<S>({S::Exif, S::Txt})) << separator;
        EXPECT_EQ(parsePictureTypes(types), std::vector<PictureType>({PictureType::Png, PictureType::Gif}))
            << separator;
    }
}

TEST(CaptionSources, RefusesUnknownWordsInBothLanguages)
{
    const struct
    {
        msg::Language language;
        const char *text;
        const char *start;
        const char *names; // the known sources, as the message lists them
    } cases[] = {
        {msg::Language::Spanish, "txt comment", "«comment» no es una fuente de pies de foto",
         "txt, xmp, iptc y exif"},
        {msg::Language::English, "txt comment", "'comment' is not a caption source",
         "txt, xmp, iptc and exif"},
        {msg::Language::English, "exif, IPTC2", "'IPTC2' is not a caption source", "none"},
        {msg::Language::Spanish, "none txt", "«none» (sin pies de foto) no puede ir junto", "none txt"},
        {msg::Language::English, "txt none", "'none' (no captions) cannot stand beside", "txt none"},
    };
    for (const auto &c : cases) {
        // currentLanguage() gives a reference, so this assignment changes the language for all
        // code that runs later in the process.
        msg::currentLanguage() = c.language;
        try {
            thumbs::parseCaptionSources(QString::fromUtf8(c.text));
            // Reached if nothing was thrown. It records the failure without leaving the loop, so
            // the remaining rows still run.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const Error &error) {
            EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(c.start))) << error.what();
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.names))) << error.what();
        }
    }
    msg::currentLanguage() = msg::Language::Spanish;
}

} // namespace
} // namespace galerix::test
