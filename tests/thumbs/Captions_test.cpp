/*
 * Checks how a picture's caption is found, from single decoders up to whole directories. The early
 * tests feed crafted bytes to one decoder at a time: plain text, XMP, IPTC and Exif. In between,
 * two readers of XMP, a byte search and a full parse, are held against each other on generated
 * packets. The later tests write pictures and sidecars into a directory and read captions through
 * its descriptor, so the files must be in place before the call that reads them. Unusable input is
 * expected to give an empty caption, not an exception.
 */
#include "thumbs/Captions.h"

#include "tests/shared/CraftedPictures.h"
#include "tests/shared/PictureFiles.h"
#include "tests/shared/PictureFixture.h"
#include "tests/thumbs/CaptionFixtures.h"
#include "thumbs/JpegHeader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>

namespace galerix::test {
namespace {

using thumbs::CaptionSource;

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// A run of blanks of any listed kind becomes one space and the ends are trimmed. A control
// character goes without leaving a space, and what follows it stays: ESC is dropped from
// "\x1B[31m" but "[31m" remains. Blanks around a dropped control leave an empty caption.
TEST(CaptionText, NormalisesWhitespaceAndDropsControls)
{
    const struct
    {
        const char *text, *caption;
    } cases[] = {
        {"  Playa \t de\r\n  Mazagón  ", "Playa de Mazagón"},
        {"a\u00A0\u2003\u3000b", "a b"}, // no-break, em and ideographic spaces
        {"\u2028uno\u2029dos\u0085", "uno dos"}, // line and paragraph separators, NEL
        {"bell\x07 and\x1B[31m red\x7F\u009B", "bell and[31m red"},
        {" \x01 \t", ""},
        {"niña 🐟 café", "niña 🐟 café"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thumbs::normaliseCaption(utf8(c.text)), utf8(c.caption)) << c.text;
}

// The choice of encoding is made for the text as a whole. One bad sequence turns all of it to
// Windows-1252, so C3 28 reads as "Ã(" and is not replaced by a substitute character. A UTF-8 mark
// at the start is removed.
TEST(CaptionText, DecodesUtf8ElseWindows1252)
{
    const struct
    {
        QByteArray bytes;
        // True when the bytes are the first part of a longer file. An unfinished last character is
        // then dropped and does not count against UTF-8; in a whole file the same byte does count,
        // so "ab\xC3" gives "ab" or "abÃ".
        bool cut;
        const char *text;
    } cases[] = {
        {"caf\xC3\xA9", false, "café"},
        {"\xEF\xBB\xBF"
         "caf\xC3\xA9",
         false, "café"},
        {"caf\xE9 \x80 \x96 \x93x\x94", false, "café € – “x”"},
        {"\xC3\x28 ok", false, "Ã( ok"}, // invalid UTF-8: every byte as Windows-1252
        {"\xED\xA0\x80", false, "í\u00A0€"}, // a surrogate written in UTF-8 is no UTF-8
        {"ab\xC3", true, "ab"}, // a file's first part, its last character cut
        {"ab\xE2\x82", true, "ab"},
        {"ab\xC3", false, "abÃ"}, // a whole file that ends badly
        {"\xE9t\xE9", true, "été"}, // no UTF-8 before its end: Windows-1252, whole
    };
    // The message shows hex because many of these inputs are not printable text.
    for (const auto &c : cases)
        EXPECT_EQ(thumbs::decodeCaptionText(c.bytes, c.cut), utf8(c.text)) << c.bytes.toHex().constData();
}

// Text files of Windows' editors that say "Unicode": UTF-16 after its mark.
TEST(CaptionText, DecodesUtf16AfterItsMark)
{
    // Lengths are given because the strings hold zero bytes: a mark of 2 and 8 characters of 2
    // make 18. Digits are written \x31 and \x36 since "\0" followed by a plain 1 would be read as
    // one octal escape. In the fish, "=\xD8" is the unit D83D and "\x1F\xDC" is DC1F, which pair
    // up to U+1F41F.
    const struct
    {
        QByteArray bytes;
        // For UTF-16 this decides the fate of an odd last byte or a lone first half of a pair at
        // the end: dropped from a file's first part, turned into U+FFFD in a whole file.
        bool cut;
        const char *text;
    } cases[] = {
        {bytes("\xFF\xFEU\0T\0F\0\x31\0\x36\0 \0c\0\xE9\0", 18), false, "UTF16 cé"},
        {bytes("\xFE\xFF\0U\0T\0F\0\x31\0\x36\0 \0c\0\xE9", 18), false, "UTF16 cé"},
        {bytes("\xFF\xFE=\xD8\x1F\xDC", 6), false, "🐟"}, // a surrogate pair
        {bytes("\xFE\xFF\xD8=\xDC\x1F", 6), false, "🐟"},
        {bytes("\xFF\xFE\0", 3), false, "\uFFFD"}, // a mark and an odd byte
        {bytes("\xFF\xFE"
               "a\0b",
               5),
         false, "a\uFFFD"}, // a whole file with an odd byte
        {bytes("\xFF\xFE"
               "a\0b",
               5),
         true, "a"}, // a file's first part: a cut character
        {bytes("\xFF\xFE"
               "a\0=\xD8",
               6),
         true, "a"}, // a pair cut after its first half
        {bytes("\xFF\xFE"
               "a\0=\xD8",
               6),
         false, "a\uFFFD"}, // a whole file: unpaired
        {bytes("\xFF\xFE\x1F\xDC"
               "a\0=\xD8"
               "b\0",
               10),
         false, "\uFFFDa\uFFFDb"},
        {bytes("\xFF\xFE", 2), false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thumbs::decodeCaptionText(c.bytes, c.cut), utf8(c.text)) << c.bytes.toHex().constData();
}

// The entry marked x-default wins wherever it stands and in any letter case; without one the first
// entry is taken. Elements are known by namespace, not by prefix, so "d:description" counts when d
// is bound to the Dublin Core namespace and "o:description" in another namespace does not. A
// packet that fails to parse gives nothing, even if its description could be read before the
// error.
TEST(CaptionXmp, TakesTheDefaultDescriptionOnly)
{
    // A good packet to be halved below, so that the cut is the one thing wrong with it.
    const QByteArray whole = xmpDescription("<rdf:li xml:lang=\"x-default\">Cortado</rdf:li>");
    const struct
    {
        const char *what;
        QByteArray packet;
        const char *caption;
    } cases[] = {
        {"one entry", xmpDescription("<rdf:li xml:lang=\"x-default\">Faro de Chipiona</rdf:li>"),
         "Faro de Chipiona"},
        {"x-default among others",
         xmpDescription("<rdf:li xml:lang=\"en-GB\">Lighthouse</rdf:li>"
                        "<rdf:li xml:lang=\"X-Default\">Faro &amp; mar</rdf:li>"
                        "<rdf:li xml:lang=\"de\">Leuchtturm</rdf:li>"),
         "Faro & mar"},
        {"no x-default: the first",
         xmpDescription("<rdf:li xml:lang=\"es\">Faro</rdf:li><rdf:li xml:lang=\"en\">Lighthouse</rdf:li>"),
         "Faro"},
        {"the short form", xmpPacket("<dc:description>Sin Alt</dc:description>"), "Sin Alt"},
        {"an attribute",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:description=\"En atributo\"/>"
         "</rdf:RDF></x:xmpmeta>",
         "En atributo"},
        {"other prefixes, CDATA",
         "<a:RDF xmlns:a=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns:d=\"http://purl.org/dc/elements/1.1/\">"
         "<a:Description><d:description><a:Alt><a:li xml:lang=\"x-default\"><![CDATA[<b>uno</b>]]></a:li>"
         "</a:Alt></d:description></a:Description></a:RDF>",
         "<b>uno</b>"},
        {"labels, ratings and a title are not captions",
         xmpPacket("<xmp:Label>Rojo</xmp:Label><xmp:Rating>5</xmp:Rating>"
                   "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Título</rdf:li></rdf:Alt></dc:title>"),
         ""},
        {"a description in another namespace",
         "<r xmlns:o=\"http://example.com/other/\"><o:description>no</o:description></r>", ""},
        {"zeros after the packet",
         xmpDescription("<rdf:li xml:lang=\"x-default\">Con ceros</rdf:li>") + QByteArray(16, '\0'),
         "Con ceros"},
        {"malformed",
         xmpDescription("<rdf:li xml:lang=\"x-default\">Roto</rdf:li>").replace("</rdf:Alt>", ""), ""},
        {"cut short", whole.left(whole.size() / 2), ""},
        {"not XML at all", "\xFF\xFE\x00<", ""},
        {"empty", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thumbs::captionFromXmp(c.packet), utf8(c.caption)) << c.what;
}

// The caption expected from each packet is "Verdadero", so there is no field for it; "what" names
// the packet in a failure.
struct MisleadingPacket
{
    const char *what;
    QByteArray packet;
};

// Packets holding a decoy of the description ("Falso") where a byte search
// could take it for the real one ("Verdadero").
std::vector<MisleadingPacket> misleadingPackets()
{
    const QByteArray real = "<rdf:li xml:lang=\"x-default\">Verdadero</rdf:li>";
    const QByteArray fake = "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Falso</rdf:li></rdf:Alt>"
                            "</dc:description>";
    const QByteArray realDescription = "<dc:description><rdf:Alt>" + real + "</rdf:Alt></dc:description>";
    // Wraps the decoy in an element that carries the given declaration. Inside it dc means
    // something else, so the decoy is no description; at its end tag the outer meaning returns,
    // and the real description that follows counts. The declaration varies in blanks and quotes
    // because XML allows all these spellings.
    const auto rebound = [&](const char *declaration) {
        return xmpPacket("<o:x xmlns:o=\"http://example.com/o/\" " + QByteArray(declaration) + ">" + fake
                         + "</o:x>" + realDescription);
    };
    // The document type must stand before the root element, hence the insertion there. The
    // entity's value is in single quotes because the decoy holds double ones. Nothing refers to
    // the entity, so its text never becomes part of the document.
    QByteArray withDoctype = xmpPacket(realDescription);
    withDoctype.insert(withDoctype.indexOf("<x:xmpmeta"),
                       "<!DOCTYPE x:xmpmeta [<!ENTITY decoy '" + fake + "'>]>\n");
    // In some packets the decoy is a genuine second description that merely comes later, as where
    // an attribute stands before an element: document order decides. In the last one rdf is
    // rebound, so its Alt and li are foreign elements and the text directly inside the description
    // is the caption.
    return {
        {"a commented-out description first", xmpPacket("<!-- " + fake + " -->" + realDescription)},
        {"dc rebound to another namespace around a first description",
         rebound("xmlns:dc=\"http://example.com/not-dc/\"")},
        {"dc rebound with a blank before the =", rebound("xmlns:dc =\"urn:evil\"")},
        {"dc rebound with a blank after the =", rebound("xmlns:dc= \"urn:evil\"")},
        {"dc rebound in single quotes", rebound("xmlns:dc='urn:evil'")},
        {"dc rebound on a line of its own", rebound("xmlns:dc\n=\n'urn:evil'")},
        {"a processing instruction holding a description",
         xmpPacket("<?note " + fake + "?>" + realDescription)},
        {"a document type's entity holding a description", withDoctype},
        {"a prefix of an outer element inside the description",
         xmpPacket("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\" xmp:note=\"n\">Verdadero</rdf:li>"
                   "</rdf:Alt></dc:description>")},
        {"the description in CDATA",
         xmpPacket("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\"><![CDATA[Verdadero]]></rdf:li>"
                   "</rdf:Alt></dc:description>")},
        {"an attribute before an element",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:description=\"Verdadero\"/>"
         "<rdf:Description>"
             + fake + "</rdf:Description></rdf:RDF></x:xmpmeta>"},
        {"an attribute with a blank before its = before an element",
         xmpPacket("<rdf:Description dc:description =\"Verdadero\"/>" + fake)},
        {"an attribute of another prefix bound to dc in single quotes",
         xmpPacket("<rdf:Description xmlns:d='http://purl.org/dc/elements/1.1/' d:description=\"Verdadero\"/>"
                   + fake)},
        {"rdf rebound inside the description",
         xmpPacket("<dc:description xmlns:rdf ='urn:evil'><rdf:Alt><rdf:li xml:lang=\"x-default\">Falso"
                   "</rdf:li></rdf:Alt>Verdadero</dc:description>")},
    };
}

// The description is cut out of the packet by byte searches before it is
// parsed; packets where such searches would mislead are parsed whole.
TEST(CaptionXmp, PacketsThatMisleadAByteSearchAreParsedWhole)
{
    for (const MisleadingPacket &c : misleadingPackets())
        EXPECT_EQ(thumbs::captionFromXmp(c.packet), utf8("Verdadero")) << c.what;
}

// Well-formed packets made of pieces a byte search must read and of pieces
// that could mislead it, in every order: a few hundred, the same on every
// run. Each choice is safe or risky; a packet takes risks seldom, now and
// then, or often, so that many hold a single decoy among safe pieces.
class PacketMaker
{
public:
    // Puts together one packet from the outside in: the prefixes first, since all later parts must
    // use the same ones, then the pieces around the description, and last the wrapping. Each call
    // moves the generator on, so successive packets differ.
    QByteArray packet()
    {
        // Set before the first choice is made. A choice that has risky forms takes one about once
        // in 1000, 12 or 3 draws, and the rate holds for the whole packet.
        m_riskOdds = std::array<quint32, 3>{1000, 12, 3}[next(3)];
        const QByteArray dc = choose({"dc", "d"}), rdf = choose({"rdf", "r"});
        QByteArray inside;
        // Up to three pieces go before the description and, below, up to two after it, so it is
        // met first, last or in the middle.
        for (int i = int(next(4)); i > 0; --i)
            inside += piece(dc, rdf);
        inside += description(dc, rdf);
        for (int i = int(next(3)); i > 0; --i)
            inside += piece(dc, rdf);
        // The risky declaration names another encoding, under which the bytes of an accented
        // letter would mean different characters.
        QByteArray packet
            = choose({"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "<?xml version=\"1.0\"?>"},
                     {"<?xml version='1.0' encoding='iso-8859-1'?>"});
        packet += choose({"", "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"});
        packet += choose(
            {""},
            {"<!DOCTYPE x:xmpmeta [<!ENTITY e '<" + dc + ":description>Falso</" + dc + ":description>'>]>"});
        const QByteArray quote = choose({"\""}, {"'"});
        // The tag names and the declarations use the chosen prefixes. In the last risky form
        // "&#58;" is a character reference for the colon: a parser sees the usual namespace, while
        // a comparison of bytes does not.
        packet += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><" + rdf + ":RDF xmlns:" + rdf + "=" + quote
            + "http://www.w3.org/1999/02/22-rdf-syntax-ns#" + quote + "><" + rdf + ":Description xmlns:" + dc
            + choose({"=\"http://purl.org/dc/elements/1.1/\""},
                     {" = \"http://purl.org/dc/elements/1.1/\"", "=\"http&#58;//purl.org/dc/elements/1.1/\""})
            + ">" + inside + "</" + rdf + ":Description></" + rdf + ":RDF></x:xmpmeta>";
        // What may follow the root: nothing, the long run of blanks that XMP writers leave for
        // editing in place, or zero bytes after the end mark. A comment there is legal XML too.
        packet += choose({"", QByteArray(2000, ' ') + "<?xpacket end=\"w\"?>",
                          "<?xpacket end=\"w\"?>" + QByteArray(8, '\0')},
                         {"<!-- after -->"});
        return packet;
    }

private:
    // A small generator of its own: the same numbers whatever the library.
    quint32 next(quint32 below)
    {
        // A linear congruential step, modulo 2^64 by unsigned overflow. The low bits of such a
        // generator repeat after short periods, so the top 31 are used. "below" must not be zero,
        // as it divides.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(m_state >> 33) % below;
    }
    // Returns one of the safe forms, or a risky one when the odds fall that way. The safe list
    // must not be empty. The lists are built in full before the call, so a choose() nested inside
    // one takes its numbers even if its text is then discarded; adding one shifts all the draws
    // that follow.
    QByteArray choose(std::initializer_list<QByteArray> safe, std::initializer_list<QByteArray> risky = {})
    {
        // With no risky forms the odds are not drawn at all, so such a choice uses a single
        // number.
        if (risky.size() > 0 && next(m_riskOdds) == 0)
            return risky.begin()[next(quint32(risky.size()))];
        return safe.begin()[next(quint32(safe.size()))];
    }

    // Builds two entries whose languages vary separately. With "en" and "X-DEFAULT" the second,
    // holding the text, is the default; with "en" and "es" there is no default and the first,
    // "Other", is the caption. So the given text is not always the right answer.
    QByteArray alternative(const QByteArray &rdf, const QByteArray &text)
    {
        const QByteArray li = "<" + rdf + ":li xml:lang=\"";
        return "<" + rdf + ":Alt>" + li + choose({"en", "x-default"}) + "\">Other</" + rdf + ":li>" + li
            + choose({"x-default", "X-DEFAULT", "es"}) + "\">" + text + "</" + rdf + ":li></" + rdf + ":Alt>";
    }

    // The description in its several spellings: with an Alt list, in the short form with blanks
    // before the closing brackets, with rdf rebound on its own tag, or as an attribute of an empty
    // element.
    QByteArray description(const QByteArray &dc, const QByteArray &rdf)
    {
        // The safe texts need entities and multi-byte characters decoded. The risky ones put
        // markup, or words that look like a tag or a declaration, inside the text.
        const QByteArray text = choose({"Verdadero", "caf\xC3\xA9 &amp; t\xC3\xA9", "&#x263A; &lt;b&gt;"},
                                       {"<![CDATA[<b>]]>", "<?pi <" + dc + ":description>?>Verdadero",
                                        "ok<!-- x -->ok", "xmlns:" + dc + "=\"urn:evil\""});
        const QByteArray open = "<" + dc + ":description";
        return choose(
            {open + ">" + alternative(rdf, text) + "</" + dc + ":description>",
             open + "\n>" + text + "</" + dc + ":description >"},
            {open + " xmlns:" + rdf + choose({"=\"urn:evil\""}, {" =\"urn:evil\""}) + ">"
                 + alternative(rdf, text) + "</" + dc + ":description>",
             "<" + rdf + ":Description " + dc + ":description" + choose({"="}, {" = "}) + "\"Atributo\"/>"});
    }

    // One neighbour of the description, well-formed by itself so that pieces can be joined in any
    // order.
    QByteArray piece(const QByteArray &dc, const QByteArray &rdf)
    {
        // Used bare it is a genuine description, and hence among the safe pieces: whether it comes
        // first depends on where the piece lands. In a comment, an instruction or CDATA the same
        // bytes are no element.
        const QByteArray fake
            = "<" + dc + ":description>" + alternative(rdf, "Falso") + "</" + dc + ":description>";
        // A start tag left open on purpose, so that the pieces below can add an attribute or a
        // declaration before closing it.
        const QByteArray other = "<o:x xmlns:o=\"urn:o\" ";
        return choose(
            {
                "<xmp:Rating xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">5</xmp:Rating>",
                "<" + dc + ":title>" + alternative(rdf, "T\xC3\xADtulo") + "</" + dc + ":title>",
                other + "o:a=\"&quot;&gt;\">texto &amp; m\xC3\xA1s</o:x>",
                fake,
            },
            {
                "<!-- " + fake + " -->",
                "<?note " + fake + "?>",
                other + "xmlns:" + dc + choose({"=\"urn:evil\""}, {" =\"urn:evil\"", "='urn:evil'"}) + ">"
                    + fake + "</o:x>",
                other + "xmlns:e" + choose({"="}, {" = "})
                    + "\"http://purl.org/dc/elements/1.1/\"><e:description>Otro</e:description></o:x>",
                other + "xmlns=\"http://purl.org/dc/elements/1.1/\"><description>Defecto</description></o:x>",
                "<o:t xmlns:o=\"urn:o\">" + dc + ":description xmlns " + dc + ":description=\"x\"</o:t>",
                "<o:t xmlns:o=\"urn:o\"><![CDATA[" + fake + "]]></o:t>",
                "<" + rdf + ":Description " + dc + ":description" + choose({"="}, {" ="}) + "\"Atributo\"/>",
            });
    }

    // A fixed seed, so a failing packet turns up again on the next run.
    quint64 m_state = 2026;
    // A placeholder until packet() sets it. At 1 the draw is always 0, so a choice with risky
    // forms would always take one.
    quint32 m_riskOdds = 1;
};

// The byte search, wherever it does not give up, reads what the whole parse
// reads: over the packets above, the decoders' table and generated ones.
TEST(CaptionXmp, TheByteSearchAndTheWholeParseAgree)
{
    std::vector<QByteArray> packets;
    for (const MisleadingPacket &c : misleadingPackets())
        packets.push_back(c.packet);
    // One maker serves all the packets. A new one for each would start from the same seed and give
    // the same packet 400 times.
    PacketMaker maker;
    for (int i = 0; i < 400; ++i)
        packets.push_back(maker.packet());
    int searched = 0;
    for (const QByteArray &packet : packets) {
        // The full parse is the yardstick here, since a generated packet has no caption known in
        // advance.
        const QString parsed = thumbs::detail::xmpCaptionByParse(packet);
        // No value means that the search gave up, which is allowed. A value is an answer even when
        // it is an empty caption, and must then equal the parse.
        if (const std::optional<QString> found = thumbs::detail::xmpCaptionBySearch(packet)) {
            ++searched;
            EXPECT_EQ(*found, parsed) << packet.constData();
        }
    }
    // Neither way is left out: the search reads some, and gives up on others.
    EXPECT_GT(searched, 20);
    // With 14 fixed and 400 generated packets the search must answer between 21 and 393 of them.
    // Outside that range the comparison would say little about one of the two ways.
    EXPECT_LT(searched, int(packets.size()) - 20);
}

// The caption is dataset 2:120, and 1:90 names the character set: ESC % G stands for UTF-8, and
// another value or none leads to Latin-1. Datasets before the caption, such as the keywords, must
// be stepped over by their lengths, so one bad length or a wrong first byte gives no caption.
TEST(CaptionIptc, ReadsCaptionAbstractInItsCharacterSet)
{
    const QByteArray latin = "Ni\xF1"
                             "a en la playa"; // "Niña ..." in Latin-1
    const QByteArray utf = "Ni\xC3\xB1"
                           "a en la playa";
    const QByteArray keywords = iptcDataset(2, 25, "playa");
    // Its 300 bytes are 0x012C. In the extended form below, 0x80 0x02 says that the length itself
    // takes two bytes, and 0x01 0x2C are those bytes.
    const QByteArray longCaption(300, 'x');
    const struct
    {
        const char *what;
        QByteArray records;
        // A QString, unlike the plain literals of the other tables, because the long caption is
        // made at run time.
        QString caption;
    } cases[] = {
        {"Latin-1 without a character set", keywords + iptcDataset(2, 120, latin), utf8("Niña en la playa")},
        {"UTF-8 as 1:90 says", iptcDataset(1, 90, "\x1B%G") + keywords + iptcDataset(2, 120, utf),
         utf8("Niña en la playa")},
        {"another character set: Latin-1", iptcDataset(1, 90, "\x1B.A") + iptcDataset(2, 120, latin),
         utf8("Niña en la playa")},
        {"the first caption", iptcDataset(2, 120, "uno") + iptcDataset(2, 120, "dos"), "uno"},
        {"the extended length form", QByteArray("\x1C\x02\x78\x80\x02\x01\x2C", 7) + longCaption,
         QString::fromLatin1(longCaption)},
        {"no caption", keywords, ""},
        {"cut short", keywords + iptcDataset(2, 120, latin).chopped(3), ""},
        {"a length that runs past the end",
         QByteArray("\x1C\x02\x78\x7F\xFF"
                    "abc",
                    8),
         ""},
        {"a length of absurd size",
         QByteArray("\x1C\x02\x78\x80\x09"
                    "abc",
                    8),
         ""},
        {"garbage first", "garbage" + iptcDataset(2, 120, "x"), ""},
        {"nothing", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thumbs::captionFromIptc(c.records), c.caption) << c.what;
}

// The first eight bytes name the encoding and the text follows. Eight zeros mean undefined, which
// is decoded as UTF-8 or else Windows-1252; a code that is not known gives no caption, even though
// the text could be read. Zeros that pad the end are not part of the caption, and an odd last byte
// of UTF-16 is dropped.
TEST(CaptionExif, ReadsUserCommentsByTheirCharacterCode)
{
    const struct
    {
        const char *what;
        QByteArray value;
        // The byte order of the surrounding Exif block, which UTF-16 text without a mark of its
        // own follows.
        bool bigEndian;
        const char *text;
    } cases[] = {
        {"ASCII", bytes("ASCII\0\0\0Hola\0\0", 14), false, "Hola"},
        {"UTF-16 little-endian", bytes("UNICODE\0H\0o\0l\0a\0", 16), false, "Hola"},
        {"UTF-16 big-endian", bytes("UNICODE\0\0H\0o\0l\0a\0\xF1\0a", 20), true, "Holaña"},
        {"UTF-16 with a mark", bytes("UNICODE\0\xFF\xFEH\0i\0", 14), false, "Hi"},
        {"UTF-16 of odd length", bytes("UNICODE\0H\0i\0!", 13), false, "Hi"},
        {"undefined, in UTF-8", bytes("\0\0\0\0\0\0\0\0caf\xC3\xA9", 13), false, "café"},
        {"undefined, in 1252", bytes("\0\0\0\0\0\0\0\0caf\xE9", 12), false, "café"},
        {"an unknown code", bytes("UTF8\0\0\0\0Hola", 12), false, ""},
        {"spaces for a code", bytes("        Hola", 12), false, ""},
        {"shorter than its code", bytes("ASCII", 5), false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thumbs::userCommentText(c.value, c.bigEndian), utf8(c.text)) << c.what;
}

TEST(CaptionExif, ReadsTheDescriptionElseTheUserComment)
{
    const QByteArray unicodeBe = bytes("UNICODE\0\0C\0o\0m\0e\0n\0t\0a\0r\0i\0o", 28);
    // The text holds an accented letter in UTF-8 although its code says ASCII, and the letter must
    // survive: "dicho así". The doubled and outer blanks check that the result is normalised.
    const QByteArray ascii = bytes("ASCII\0\0\0 dicho  as\xC3\xAD ", 21);
    // A null description or comment leaves that entry out. A description of blanks counts as
    // missing, so the comment is used. "Sol" and its closing zero take four bytes, which TIFF
    // stores in the directory entry itself instead of at an offset, a separate path for the
    // reader.
    const struct
    {
        const char *what;
        QByteArray block;
        const char *caption;
    } cases[] = {
        {"both",
         exifCaptionBlock(false,
                          "  Bah\xC3\xAD"
                          "a de  C\xC3\xA1"
                          "diz ",
                          &ascii),
         "Bahía de Cádiz"},
        {"both, big-endian", exifCaptionBlock(true, "Short", &unicodeBe), "Short"},
        {"a blank description", exifCaptionBlock(false, "    ", &ascii), "dicho así"},
        {"an inline description", exifCaptionBlock(true, "Sol", nullptr), "Sol"},
        {"only a comment, big-endian", exifCaptionBlock(true, nullptr, &unicodeBe), "Comentario"},
        {"a description in 1252", exifCaptionBlock(false, "Ni\xF1o", nullptr), "Niño"},
        {"neither", exifCaptionBlock(false, nullptr, nullptr), ""},
        {"cut short", exifCaptionBlock(false, "A description", &ascii).left(30), ""},
        {"garbage", bytes("Exif\0\0MM\0*\xFF\xFF\xFF\xFF", 14), ""},
        {"nothing", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thumbs::captionFromExif(c.block), utf8(c.caption)) << c.what;
}

// A directory of pictures and sidecars, and the captions read in it.
class CaptionDir
{
public:
    CaptionDir()
        : m_fd(::open(m_dir.path().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    // Runs before the members are destroyed, so the descriptor is closed while the directory
    // object still exists.
    ~CaptionDir() { ::close(m_fd); }

    void put(const QByteArray &name, const QByteArray &bytes) const { writeBytes(m_dir.at(name), bytes); }
    const PictureDir &dir() const { return m_dir; }
    int fd() const { return m_fd; }

    // Reads as the program would, from a directory descriptor and a bare file name. Leaving out
    // the sources gives the default order.
    QString caption(const QByteArray &name, const char *sources = "") const
    {
        return thumbs::readCaption(m_fd, name, thumbs::parseCaptionSources(QString::fromUtf8(sources)));
    }

private:
    // Must be declared before m_fd: members are initialised in this order, and the descriptor is
    // opened from this one's path.
    PictureDir m_dir;
    int m_fd;
};

// Exif and XMP share the APP1 marker, 0xE1, and are told apart by the signature at the start. The
// 29 bytes are its 28 characters and the zero that ends it.
QByteArray xmpSegment(const char *caption)
{
    return jpegSegment(
        0xE1,
        bytes("http://ns.adobe.com/xap/1.0/\0", 29)
            + xmpDescription(QByteArray("<rdf:li xml:lang=\"x-default\">") + caption + "</rdf:li>"));
}

// A JPEG with a caption in each of its metadata blocks, each naming its block.
QByteArray jpegWithEveryCaption()
{
    // Eight bytes of code and sixteen of text. As the EXIF description is present too, this text
    // should never come out as the caption.
    const QByteArray comment = bytes("ASCII\0\0\0from the comment", 24);
    return withSegment(bareJpeg(32, 24),
                       jpegSegment(0xE1, exifCaptionBlock(false, "from EXIF", &comment))
                           + xmpSegment("from XMP")
                           + jpegSegment(0xED, photoshopSegment(iptcDataset(2, 120, "from IPTC"))),
                       false);
}

TEST(ReadCaption, TakesTheFirstSourceThatHasOne)
{
    CaptionDir dir;
    dir.put("a.jpg", jpegWithEveryCaption());
    // A text file may carry the picture's whole name or its name without the extension. Both exist
    // for a.jpg, to show that the whole name goes first.
    dir.put("a.jpg.txt", "from a.jpg.txt\n");
    dir.put("a.txt", "from a.txt");
    dir.put("a.xmp", xmpDescription("<rdf:li xml:lang=\"x-default\">from a.xmp</rdf:li>"));
    dir.put("b.jpg", jpegWithEveryCaption());
    dir.put("b.txt", "from b.txt");
    dir.put("c.jpg", jpegWithEveryCaption());
    dir.put("c.jpg.txt", " \n\t"); // blank: as if there were none
    // Within one source a sidecar goes before the block in the picture: "xmp txt" gives a.xmp for
    // a.jpg, while b.jpg has no such file and gives its own XMP. A blank text file hands over to
    // the next source. A picture that does not exist gives an empty caption and no error.
    const struct
    {
        const char *picture, *sources, *caption;
    } cases[] = {
        {"a.jpg", "", "from a.jpg.txt"},
        {"b.jpg", "", "from b.txt"},
        {"c.jpg", "", "from XMP"},
        {"a.jpg", "xmp txt", "from a.xmp"},
        {"b.jpg", "xmp txt", "from XMP"},
        {"b.jpg", "iptc xmp", "from IPTC"},
        {"b.jpg", "exif iptc", "from EXIF"},
        {"b.jpg", "none", ""},
        {"missing.jpg", "", ""},
        {"missing.jpg", "txt", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dir.caption(c.picture, c.sources), utf8(c.caption)) << c.picture << " by " << c.sources;
}

TEST(ReadCaption, ReadsOtherTypesThroughLibvips)
{
    // libvips must be started before the image calls below.
    ensureTestVips();
    VipsImage *image = twoColours(16, 12);
    const QByteArray packet = xmpDescription("<rdf:li xml:lang=\"x-default\">PNG con XMP</rdf:li>");
    // The image takes its own copy, so the packet stays with the QByteArray.
    vips_image_set_blob_copy(image, VIPS_META_XMP_NAME, packet.constData(), size_t(packet.size()));
    void *buffer = nullptr;
    size_t length = 0;
    const int status = vips_pngsave_buffer(image, &buffer, &length, nullptr);
    g_object_unref(image);

    CaptionDir dir;
    dir.put("x.png", takeBuffer(status, buffer, length));
    dir.put("only.gif", gif(16, 12));
    dir.put("only.txt", "GIF con su texto");
    // Neither txt nor exif has anything for this picture, so the reader must go on to the third
    // source and find the XMP that libvips wrote into the PNG.
    EXPECT_EQ(dir.caption("x.png", "txt exif xmp"), utf8("PNG con XMP"));
    EXPECT_EQ(dir.caption("only.gif"), utf8("GIF con su texto"));
    EXPECT_EQ(dir.caption("only.gif", "xmp iptc exif"), utf8(""));
    // It starts like a GIF but holds no picture, so loading it must fail quietly and leave the
    // caption empty.
    dir.put("fake.gif", "GIF89a and then nothing");
    EXPECT_EQ(dir.caption("fake.gif"), utf8(""));
}

TEST(ReadCaption, DamagedMetadataGivesNoCaption)
{
    CaptionDir dir;
    // Each block is damaged in its own way. The Exif directory is said to lie at offset 65535, far
    // past the block's end; the XMP leaves an element open; the IPTC caption announces three
    // bytes, loses two and gets one back, so it is a byte short. None may stop the reader or yield
    // part of a caption.
    const QByteArray broken
        = withSegment(bareJpeg(32, 24),
                      jpegSegment(0xE1, bytes("Exif\0\0II*\0\xFF\xFF\0\0", 14))
                          + jpegSegment(0xE1, bytes("http://ns.adobe.com/xap/1.0/\0<x><y></x>", 40))
                          + jpegSegment(0xED, photoshopSegment(iptcDataset(2, 120, "cut").chopped(2) + "x")),
                      false);
    dir.put("broken.jpg", broken);
    // Forty bytes end the file within its first segments, so the walk runs out of data before any
    // picture data.
    dir.put("cut.jpg", jpegWithEveryCaption().left(40));
    dir.put("text.jpg", "not a picture at all");
    for (const char *name : {"broken.jpg", "cut.jpg", "text.jpg"})
        EXPECT_EQ(dir.caption(name), utf8("")) << name;
}

TEST(ReadCaption, NeverFollowsALinkNorWaitsOnAFifo)
{
    CaptionDir dir;
    PictureDir elsewhere;
    writeBytes(elsewhere.at("secret"), "a secret of someone else's");
    dir.put("a.gif", gif(8, 8));
    // The link has the name that is looked up first. It must be passed over, and the search must
    // still go on to the regular a.txt.
    dir.dir().symlink(elsewhere.at("secret"), "a.gif.txt");
    dir.dir().symlink(elsewhere.at("secret"), "a.xmp");
    dir.put("a.txt", "the real caption");
    dir.put("b.gif", gif(8, 8));
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so a plain open would hang the test instead of failing it.
    dir.dir().fifo("b.gif.txt");
    dir.dir().fifo("b.txt");
    // A directory under a sidecar's name counts as no sidecar.
    dir.dir().subdirectory("c.gif.txt");
    dir.put("c.gif", gif(8, 8));
    EXPECT_EQ(dir.caption("a.gif"), utf8("the real caption"));
    EXPECT_EQ(dir.caption("a.gif", "xmp"), utf8(""));
    EXPECT_EQ(dir.caption("b.gif"), utf8(""));
    EXPECT_EQ(dir.caption("c.gif"), utf8(""));
}

TEST(ReadCaption, ReadsTheFirst64KiBOfALongFile)
{
    CaptionDir dir;
    // "a" then "é"s: the limit falls inside an "é", which is left out, so the
    // text stays UTF-8 instead of turning to Windows-1252.
    QByteArray text = "a";
    // One byte and 40000 pairs make 80001 bytes, more than is read. With a limit of 65536, the "a"
    // and 32767 whole pairs take 65535 bytes, and the last byte read is the first half of an "é".
    // The caption then has 32768 characters.
    for (int i = 0; i < 40000; ++i)
        text += "\xC3\xA9";
    dir.put("long.txt", text);
    // There is no long.gif: a text sidecar is found by the picture's name alone.
    const QString caption = dir.caption("long.gif", "txt");
    EXPECT_EQ(caption.size(), 1 + (thumbs::MaxSidecarBytes - 1) / 2);
    EXPECT_TRUE(caption.endsWith(u"éé"));

    QByteArray read;
    bool cut = false;
    // A file over the limit is still read with success. The flag reports the cut, and the buffer
    // holds exactly the limit, with the half character still in it; dropping that is the decoder's
    // work.
    ASSERT_TRUE(thumbs::readSidecar(dir.fd(), "long.txt", read, &cut));
    EXPECT_TRUE(cut);
    EXPECT_EQ(read.size(), thumbs::MaxSidecarBytes);
}

// Editors add to a sidecar's history at every save: its description may come
// long after what is read of a text file.
TEST(ReadCaption, ReadsXmpSidecarsFarLongerThanTextFiles)
{
    CaptionDir dir;
    QByteArray history;
    // Goes on until the history is more than twice the text limit, so the description after it
    // lies well outside what a text sidecar would give. The minutes stay between 10 and 59, always
    // two digits.
    for (int i = 0; history.size() <= 2 * thumbs::MaxSidecarBytes; ++i)
        history += "<rdf:li xmp:action=\"saved\" xmp:when=\"2024-05-01T12:" + QByteArray::number(10 + i % 50)
            + ":00\"/>";
    dir.put("long.xmp",
            xmpPacket("<xmp:History><rdf:Seq>" + history
                      + "</rdf:Seq></xmp:History><dc:description><rdf:Alt>"
                        "<rdf:li xml:lang=\"x-default\">Tras la historia</rdf:li>"
                        "</rdf:Alt></dc:description>"));
    EXPECT_EQ(dir.caption("long.jpg", "xmp"), utf8("Tras la historia"));

    // Bounded all the same, far beyond any real sidecar.
    dir.put("huge.xmp", QByteArray(thumbs::MaxXmpSidecarBytes + 1, ' '));
    QByteArray read;
    bool cut = false;
    // The last argument replaces the text limit by the larger one. The file is one byte longer
    // than that, the smallest size that must be reported as cut.
    ASSERT_TRUE(thumbs::readSidecar(dir.fd(), "huge.xmp", read, &cut, thumbs::MaxXmpSidecarBytes));
    EXPECT_TRUE(cut);
    EXPECT_EQ(read.size(), thumbs::MaxXmpSidecarBytes);
}

// album.txt is its album's title and caption, read in exactly that letter
// case, and no picture's caption.
TEST(ReadCaption, TheAlbumTextIsNoPicturesCaption)
{
    CaptionDir dir;
    dir.put("album.jpg", jpegWithEveryCaption());
    dir.put("album.txt",
            "Viaje a Roma\nTres d\xC3\xAD"
            "as");
    dir.put("album.gif", gif(8, 8));
    dir.put("album.gif.txt", "from album.gif.txt");
    // Differs from the album's files in one letter's case, so Album.txt is an ordinary sidecar.
    // The two sets can exist together only where file names are case-sensitive.
    dir.put("Album.jpg", jpegWithEveryCaption());
    dir.put("Album.txt", "from Album.txt");
    // Made after the files are written, as it is built from the directory.
    const thumbs::SidecarNames sidecars = thumbs::SidecarNames::of(dir.fd());
    const struct
    {
        const char *picture, *sources, *caption;
    } cases[] = {
        {"album.jpg", "txt", ""},
        {"album.jpg", "", "from XMP"},
        {"album.gif", "txt", "from album.gif.txt"},
        {"Album.jpg", "txt", "from Album.txt"},
    };
    // Each row is read twice, with and without the known names, since the two ways must treat
    // album.txt alike. The txt source alone gives album.jpg nothing, and the full order moves on
    // to its XMP; album.gif.txt still counts, because just the bare album.txt is set apart.
    for (const auto &c : cases) {
        const auto sources = thumbs::parseCaptionSources(QString::fromUtf8(c.sources));
        EXPECT_EQ(dir.caption(c.picture, c.sources), utf8(c.caption)) << c.picture << " by " << c.sources;
        EXPECT_EQ(thumbs::readCaption(dir.fd(), c.picture, sources, nullptr, &sidecars), utf8(c.caption))
            << c.picture << " by " << c.sources << ", the directory's sidecars known";
    }
}

TEST(ReadCaption, TheJpegWalkCollectsTheBlocksWithItsFacts)
{
    const QByteArray picture = jpegWithEveryCaption();
    PictureDir dir;
    writeBytes(dir.at("p.jpg"), picture);
    const int fd = ::open(dir.at("p.jpg").constData(), O_RDONLY | O_CLOEXEC);
    PictureFacts plain, withMetadata;
    thumbs::PictureMetadata metadata;
    ASSERT_TRUE(thumbs::readJpegHeader(fd, plain));
    // The same descriptor as in the call before, so the walk must begin at the start of the file
    // whatever has been read already. Asking for metadata must not change the facts, which are
    // compared below.
    ASSERT_TRUE(thumbs::readJpegHeader(fd, withMetadata, nullptr, &metadata));
    ::close(fd);
    EXPECT_EQ(withMetadata.width, plain.width);
    EXPECT_EQ(withMetadata.height, plain.height);
    EXPECT_EQ(thumbs::captionFromXmp(metadata.xmp), utf8("from XMP"));
    // The bytes must equal the bare dataset, so the walk has already taken off the Photoshop
    // wrapping around it.
    EXPECT_EQ(metadata.iptc, iptcDataset(2, 120, "from IPTC"));
    EXPECT_EQ(thumbs::captionFromExif(metadata.exif), utf8("from EXIF"));
}

TEST(ReadCaption, TheJpegWalkGoesOnPastAHeaderLibvipsMustRead)
{
    // A 12-bit frame: no facts from the walk, but its metadata all the same.
    QByteArray picture = withSegment(bareJpeg(32, 24), xmpSegment("twelve bits"), true);
    // The frame header starts with the marker FF C0 and a two-byte length, which puts the sample
    // precision at offset 4. Writing 12 there changes nothing else in the file.
    picture[picture.indexOf(QByteArray("\xFF\xC0", 2)) + 4] = 12;
    PictureDir dir;
    writeBytes(dir.at("p.jpg"), picture);
    const int fd = ::open(dir.at("p.jpg").constData(), O_RDONLY | O_CLOEXEC);
    PictureFacts facts;
    thumbs::PictureMetadata metadata;
    // The false result concerns the facts, not the metadata: the XMP checked below must have been
    // collected although the call reports failure. A caller that dropped the metadata on false
    // would lose the caption.
    EXPECT_FALSE(thumbs::readJpegHeader(fd, facts, nullptr, &metadata));
    EXPECT_FALSE(facts.readable);
    EXPECT_EQ(thumbs::captionFromXmp(metadata.xmp), utf8("twelve bits"));
    ::close(fd);
}

} // namespace
} // namespace galerix::test
