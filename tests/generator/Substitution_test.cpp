/*
 * Checks the replacing of keys in templates, from the bare scan up to the header text and the
 * entry of a single file. The scan takes a text and pairs of key and value; header and entry each
 * offer their own keys and leave others as they stand. Values are inserted as they are and not
 * scanned again, so file names that look like keys do no harm. Entry tests use a fresh generator,
 * because it keeps the turn between its two definitions and the relative prefix from call to call.
 */
#include "generator/Substitution.h"

#include "generator/PageGenerator.h"

#include <gtest/gtest.h>

namespace galerix {
namespace {

// ---- replaceKeys / ReplaceText ---------------------------------------------

struct ReplaceCase
{
    const char16_t *text;
    const char16_t *expected;
};

// GoogleTest calls this for the message of a failing case; the template alone is enough to find
// it.
void PrintTo(const ReplaceCase &c, std::ostream *os)
{
    *os << QString::fromUtf16(c.text).toStdString();
}

class ReplaceKeysTest : public ::testing::TestWithParam<ReplaceCase>
{
};

// Values that hold keys themselves, so that a second look would show.
TEST_P(ReplaceKeysTest, ReplacesEachKeyOnceInOneScan)
{
    const ReplaceCase &c = GetParam();
    // $FILE brings in $NAME and $NAME brings in $FILE, so replacing key after key would change the
    // text again, and repeating it would never end.
    const QString result = replaceKeys(
        QStringView(c.text),
        {{u"$FILE", u"f$NAME"}, {u"$NAME", u"n$FILE"}, {u"$SIZE", u"7"}, {u"$KSIZE", u"k$SIZE"}});
    EXPECT_EQ(result, QString::fromUtf16(c.expected));
}

// In "$$NAME$" the first "$" starts no key and is copied, then $NAME is replaced and the last "$"
// is copied. In "$NAMEX" the key ends before the X, which stays. $KSIZE does not contain $SIZE,
// since its "$" is followed by K.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceKeysTest,
    ::testing::Values(ReplaceCase{u"", u""}, ReplaceCase{u"no keys at all", u"no keys at all"},
                      ReplaceCase{u"$NAME-$NAME", u"n$FILE-n$FILE"},
                      ReplaceCase{u"$FILE $NAME", u"f$NAME n$FILE"},
                      ReplaceCase{u"$FILE$NAME$SIZE", u"f$NAMEn$FILE7"},
                      ReplaceCase{u"$KSIZE and $SIZE", u"k$SIZE and 7"}, ReplaceCase{u"$$NAME$", u"$n$FILE$"},
                      ReplaceCase{u"$name $Name $NAM $NAMEX", u"$name $Name $NAM n$FILEX"},
                      ReplaceCase{u"a\r\n$SIZE\r\nb", u"a\r\n7\r\nb"}));

TEST(ReplaceKeys, LongestKeyWinsWhereKeysShareABeginning)
{
    // At "$AB" both keys match and the longer one must win, whichever is listed first; otherwise
    // the result would be "1 1B".
    EXPECT_EQ(replaceKeys(u"$A $AB", {{u"$A", u"1"}, {u"$AB", u"2"}}), QString("1 2"));
    EXPECT_EQ(replaceKeys(u"$A $AB", {{u"$AB", u"2"}, {u"$A", u"1"}}), QString("1 2"));
}

TEST(ReplaceKeys, KeepsTextsOfAnyLengthWhole)
{
    // The texts around the key are long, and the value has no more characters than it needs to
    // differ from the key, so a cut or a shift anywhere shows in the comparison.
    const QString head(3000, u'x');
    const QString tail(2000, u'y');
    const QString result = replaceKeys(head + QStringLiteral("$SIZE") + tail, {{u"$SIZE", u"12345"}});
    EXPECT_EQ(result, head + QStringLiteral("12345") + tail);
}

TEST(ReplaceText, ReplacesInPlaceWithoutSearchingTheValue)
{
    // The value contains the key itself; a search that went on inside the value would not come to
    // an end.
    QString text = QStringLiteral("<b>$NAME</b> $NAME");
    ReplaceText(text, u"$NAME", u"x$NAME.gif");
    EXPECT_EQ(text, QStringLiteral("<b>x$NAME.gif</b> x$NAME.gif"));
}

// ---- MakeBodyTag -----------------------------------------------------------

const QDateTime Morning(QDate(2024, 1, 5), QTime(9, 4, 5));

TEST(MakeBodyTag, ReplacesDateAndTimeAndNothingElse)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Header keys are $DATE and $TIME only. The keys of an entry, such as $FILE, stay as text
    // here, and so do other spellings in lower case.
    EXPECT_EQ(MakeBodyTag(u"<p>$DATE, $TIME ($TIME) $FILE $NAME $date $Time</p>", Morning, us),
              QStringLiteral("<p>1/5/24, 9:04:05 AM (9:04:05 AM) $FILE $NAME $date $Time</p>"));
}

TEST(MakeBodyTag, KeepsLongHeadersWholeAndTheirLineBreaks)
{
    // A German locale after the American one shows that the formats follow the argument:
    // "05.01.24" and "09:04:05".
    const QLocale de(QLocale::German, QLocale::Germany);
    const QString plain(600, u'h');
    EXPECT_EQ(MakeBodyTag(plain, Morning, de), plain);

    // Keys sit behind 2000 and more characters, the second at the very end, so the scan has to
    // reach the last character.
    const QString longOne = QString(2000, u'a') + QStringLiteral("\r\n$DATE\r\n") + QString(2000, u'b')
        + QStringLiteral("$TIME");
    EXPECT_EQ(MakeBodyTag(longOne, Morning, de),
              QString(2000, u'a') + QStringLiteral("\r\n05.01.24\r\n") + QString(2000, u'b')
                  + QStringLiteral("09:04:05"));
}

TEST(MakeBodyTag, EmptyTemplateStaysEmpty)
{
    EXPECT_EQ(MakeBodyTag(u"", Morning, QLocale::c()), QString());
}

// ---- MakeThumbnailTag ------------------------------------------------------

struct EntryCase
{
    const char16_t *definition;
    const char *name;
    qint64 size;
    const char16_t *expected;
};

void PrintTo(const EntryCase &c, std::ostream *os)
{
    *os << QString::fromUtf16(c.definition).toStdString() << " / " << c.name << " / " << c.size;
}

// Covers the values an entry takes from the file record alone, with no directory and no prefix.
class EntryKeys : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(EntryKeys, GiveTheFileValues)
{
    const EntryCase &c = GetParam();
    TemplateSet templates;
    // Only the first definition is set, which is enough because a new generator starts with it.
    templates.DefTextPairs = QString::fromUtf16(c.definition);
    PageGenerator generator;
    const FileRecord file{QByteArray(c.name), c.size, 0};
    EXPECT_EQ(generator.MakeThumbnailTag(templates, file), QString::fromUtf16(c.expected));
}

// $KSIZE is the size divided by 1024 and rounded down: 1536 gives 1 and 1023 gives 0. The two
// large sizes, from 2147483648 on, do not fit a signed 32-bit number and must keep their value.
// "$KSIZE$SIZE" for 4096 gives "4" and "4096" side by side.
INSTANTIATE_TEST_SUITE_P(
    Values, EntryKeys,
    ::testing::Values(EntryCase{u"$NAME ($KSIZE KB)", "a.gif", 1536, u"a.gif (1 KB)"},
                      EntryCase{u"$SIZE/$KSIZE", "a.gif", 0, u"0/0"},
                      EntryCase{u"$SIZE/$KSIZE", "a.gif", 1023, u"1023/0"},
                      EntryCase{u"$SIZE/$KSIZE", "a.gif", 1024, u"1024/1"},
                      EntryCase{u"$SIZE/$KSIZE", "a.gif", 2047, u"2047/1"},
                      EntryCase{u"$SIZE/$KSIZE", "big.jpg", 2147483648LL, u"2147483648/2097152"},
                      EntryCase{u"$SIZE/$KSIZE", "big.jpg", 3221225472LL, u"3221225472/3145728"},
                      EntryCase{u"$KSIZE$SIZE", "a.gif", 4096, u"44096"},
                      EntryCase{u"$NAME-$NAME", "a.gif", 0, u"a.gif-a.gif"},
                      EntryCase{u"$DATE $name $Name $file", "a.gif", 0, u"$DATE $name $Name $file"},
                      EntryCase{u"no keys", "a.gif", 0, u"no keys"},
                      EntryCase{u"<li>\r\n  $NAME\r\n</li>", "a.gif", 0, u"<li>\r\n  a.gif\r\n</li>"},
                      // A value is never searched again, whichever key brought it in.
                      EntryCase{u"$NAME $NAME", "x$NAME.gif", 0, u"x$NAME.gif x$NAME.gif"},
                      EntryCase{u"$FILE", "x$NAME.gif", 0, u"x$NAME.gif"},
                      EntryCase{u"$NAME|$FILE|$SIZE", "x$SIZE.gif", 5, u"x$SIZE.gif|x$SIZE.gif|5"},
                      EntryCase{u"$FILE $NAME", "$KSIZE$NUMB.jpg", 2048,
                                u"$KSIZE$NUMB.jpg $KSIZE$NUMB.jpg"}));

TEST(MakeThumbnailTag, KeepsLongDefinitionsAndNamesWhole)
{
    TemplateSet templates;
    templates.DefTextPairs = QString(1500, u'd') + QStringLiteral("[$NAME]") + QString(1500, u'e');
    // 251 letters and ".gif" make 255 bytes, the longest name common Linux file systems allow.
    const QByteArray name = QByteArray(251, 'n') + ".gif";
    PageGenerator generator;
    EXPECT_EQ(generator.MakeThumbnailTag(templates, {name, 0, 0}),
              QString(1500, u'd') + u'[' + QString::fromLatin1(name) + u']' + QString(1500, u'e'));
}

TEST(MakeThumbnailTag, AlternatesBetweenTheTwoDefinitions)
{
    // Each call uses one definition and hands the turn to the other, so three calls give pairs,
    // nones, pairs. Calling it once more than needed would therefore change all later entries of a
    // page.
    TemplateSet templates;
    templates.DefTextPairs = QStringLiteral("pairs $NAME");
    templates.DefTextNones = QStringLiteral("nones $NAME");
    PageGenerator generator;
    EXPECT_EQ(generator.MakeThumbnailTag(templates, {"a.gif", 0, 0}), "pairs a.gif");
    EXPECT_FALSE(generator.state().PairsTurn);
    EXPECT_EQ(generator.MakeThumbnailTag(templates, {"b.gif", 0, 0}), "nones b.gif");
    EXPECT_EQ(generator.MakeThumbnailTag(templates, {"c.gif", 0, 0}), "pairs c.gif");
}

// Besides the entry, each case gives the prefix as the generator holds it after the call, since
// the two may differ.
struct PrefixCase
{
    const char16_t *prefix;
    const char *name;
    const char16_t *expected;
    const char16_t *prefixAfterwards;
};

void PrintTo(const PrefixCase &c, std::ostream *os)
{
    *os << QString::fromUtf16(c.prefix).toStdString() << c.name;
}

class FileKey : public ::testing::TestWithParam<PrefixCase>
{
};

// The prefix is put before the file name in $FILE. It is kept unencoded in the state, and the
// encoding for the link happens only in the entry.
TEST_P(FileKey, StartsWithTheRelativePrefixInSlashes)
{
    const PrefixCase &c = GetParam();
    TemplateSet templates;
    templates.DefTextPairs = QStringLiteral("$FILE");
    PageGenerator generator;
    generator.setRelativePrefix(QString::fromUtf16(c.prefix));
    EXPECT_EQ(generator.MakeThumbnailTag(templates, {c.name, 0, 0}), QString::fromUtf16(c.expected));
    EXPECT_EQ(generator.state().RelativePrefix, QString::fromUtf16(c.prefixAfterwards));
}

// A prefix that ends in a backslash is in drive notation, and its backslashes turn into "/", in
// the stored prefix too. One that ends in "/" is a Linux path, where a backslash belongs to the
// name: "a\b/" is kept and gives "a%5Cb/" in the link. In the same way "#" becomes "%23" and "&"
// becomes "&amp;", while spaces and letters such as "ñ" stay.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, FileKey,
    ::testing::Values(PrefixCase{u"", "a.gif", u"a.gif", u""},
                      PrefixCase{u"Fotos\\", "a.gif", u"Fotos/a.gif", u"Fotos/"},
                      PrefixCase{u"..\\..\\", "a.gif", u"../../a.gif", u"../../"},
                      PrefixCase{u"..\\Fotos\\2001\\", "a b.gif", u"../Fotos/2001/a b.gif",
                                 u"../Fotos/2001/"},
                      PrefixCase{u"Fotos/", "a.gif", u"Fotos/a.gif", u"Fotos/"},
                      PrefixCase{u"../Año #1/", "a.gif", u"../Año %231/a.gif", u"../Año #1/"},
                      PrefixCase{u"a\\b/", "a.gif", u"a%5Cb/a.gif", u"a\\b/"},
                      PrefixCase{u"Tom & Jerry/", "a.gif", u"Tom &amp; Jerry/a.gif", u"Tom & Jerry/"}));

} // namespace
} // namespace galerix
