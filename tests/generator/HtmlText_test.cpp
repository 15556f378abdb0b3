/*
 * Checks the two ways a file name enters a page: as visible text, where HTML's special characters
 * are escaped, and as a link, where characters with a meaning in URLs are percent-encoded too. A
 * table of raw names is run through both functions, and separate tests cover printable ASCII,
 * directory paths and plain escaping.
 */
#include "generator/HtmlText.h"

#include <gtest/gtest.h>

namespace galerix {
namespace {

struct NameCase
{
    // Kept as bytes because a name on disk need not be valid UTF-8, which a QString could not hold
    // unchanged.
    QByteArray name; // raw bytes as on disk
    const char16_t *text; // what "$NAME" shows
    const char16_t *link; // what "$FILE" points to
};

// Percent-encoding keeps test output readable even for names with control characters or invalid
// bytes.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name.toPercentEncoding().toStdString();
}

class FileNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(FileNames, ShowAsTextAndLinkSafely)
{
    const NameCase &c = GetParam();
    // Both functions append to the string they are given, so each starts from an empty one.
    QString text;
    appendHtmlName(text, c.name);
    EXPECT_EQ(text, QString::fromUtf16(c.text));
    QString link;
    appendLinkPath(link, c.name);
    EXPECT_EQ(link, QString::fromUtf16(c.link));
}

// In a link "%" becomes "%25", so "%41.jpg" is not taken for "A.jpg", and ":" becomes "%3A", so
// "javascript:x.gif" cannot be read as a scheme. Quotes and "&" keep their HTML escapes there,
// which the browser undoes before it reads the URL.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNames,
    ::testing::Values(
        NameCase{"plain.jpg", u"plain.jpg", u"plain.jpg"}, NameCase{"a#1.jpg", u"a#1.jpg", u"a%231.jpg"},
        NameCase{"\"><script>alert(1)</script>.jpg", u"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;.jpg",
                 u"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;.jpg"},
        NameCase{"' onerror='x.gif", u"&#39; onerror=&#39;x.gif", u"&#39; onerror=&#39;x.gif"},
        NameCase{"100%.jpg", u"100%.jpg", u"100%25.jpg"}, NameCase{"%41.jpg", u"%41.jpg", u"%2541.jpg"},
        NameCase{"a b?c:d\\e.jpg", u"a b?c:d\\e.jpg", u"a b%3Fc%3Ad%5Ce.jpg"},
        NameCase{"javascript:x.gif", u"javascript:x.gif", u"javascript%3Ax.gif"},
        NameCase{"Tom & Jerry's.jpg", u"Tom &amp; Jerry&#39;s.jpg", u"Tom &amp; Jerry&#39;s.jpg"},
        // Line breaks and other control characters never split the entry's line.
        NameCase{"a\tb\nc\x7f.jpg", u"a&#9;b&#10;c&#127;.jpg", u"a%09b%0Ac%7F.jpg"},
        NameCase{"uno\r\ndos.jpg", u"uno&#13;&#10;dos.jpg", u"uno%0D%0Ados.jpg"},
        NameCase{"a\xe2\x80\xa8"
                 "b\xe2\x80\xa9"
                 "c.gif",
                 u"a&#8232;b&#8233;c.gif", u"a%E2%80%A8b%E2%80%A9c.gif"},
        NameCase{"x\xef\xb7\x90"
                 "y.gif",
                 u"x&#64976;y.gif", u"x%EF%B7%90y.gif"},
        NameCase{"a\xc2\x85z.jpg", u"a\x85z.jpg", u"a%C2%85z.jpg"},
        NameCase{"A\xc3\xb1o \xc3\xa9t\xc3\xa9.jpg", u"Año été.jpg", u"Año été.jpg"},
        NameCase{"\xf0\x9f\x98\x80.jpg", u"\U0001F600.jpg", u"\U0001F600.jpg"},
        // Not valid UTF-8: shown with U+FFFD, linked by the very bytes.
        NameCase{"caf\xe9.jpg", u"caf\uFFFD.jpg", u"caf%E9.jpg"},
        NameCase{"\xc3.jpg", u"\uFFFD.jpg", u"%C3.jpg"},
        NameCase{"\xed\xa0\x80x.jpg", u"\uFFFD\uFFFD\uFFFDx.jpg", u"%ED%A0%80x.jpg"},
        NameCase{"\xc0\xaf.jpg", u"\uFFFD\uFFFD.jpg", u"%C0%AF.jpg"},
        NameCase{"\xf4\x90\x80\x80.jpg", u"\uFFFD\uFFFD\uFFFD\uFFFD.jpg", u"%F4%90%80%80.jpg"},
        NameCase{"\xe2\x82.jpg", u"\uFFFD\uFFFD.jpg", u"%E2%82.jpg"}));

TEST(FileNames, EveryPrintableAsciiCharacter)
{
    QByteArray name;
    // Runs from 32 to 126 and leaves out "/", which cannot occur in a file name, so 94 characters
    // remain.
    for (char c = ' '; c <= '~'; ++c) {
        if (c != '/')
            name += c;
    }
    QString text;
    appendHtmlName(text, name);
    EXPECT_EQ(text,
              QStringLiteral(" !&quot;#$%&amp;&#39;()*+,-.0123456789:;&lt;=&gt;?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                             "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"));
    QString link;
    appendLinkPath(link, name);
    // Only five characters differ from the text above: "#", "%", ":", "?" and the backslash.
    EXPECT_EQ(
        link,
        QStringLiteral(" !&quot;%23$%25&amp;&#39;()*+,-.0123456789%3A;&lt;=&gt;%3F@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                       "[%5C]^_`abcdefghijklmnopqrstuvwxyz{|}~"));
}

TEST(LinkPath, KeepsSlashesBetweenDirectories)
{
    QString link;
    // Takes text instead of bytes, and a path instead of one name, so "/" stays a separator while
    // "#", "?" and ":" are still encoded.
    appendLinkPath(link, QStringView(u"../Año: 1 #2/sub?/\U0001F600/"));
    EXPECT_EQ(link, QStringLiteral("../Año%3A 1 %232/sub%3F/\U0001F600/"));
}

TEST(HtmlEscaped, WritesTheFiveCharacters)
{
    // The "&" typed in the input is escaped once; those that begin the new entities are not
    // escaped again.
    EXPECT_EQ(htmlEscaped(u"<a href=\"x\">'&'</a>"),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;"));
}

} // namespace
} // namespace galerix
