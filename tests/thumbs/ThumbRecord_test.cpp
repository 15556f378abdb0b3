// The record's text: what is written, and what is read back from it or from
// a file someone else wrote.
#include "thumbs/ThumbRecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

using namespace galerix::thumbs;

namespace {

// Nearly every field gets a value of its own, so two fields swapped on writing or reading show up
// as a difference; only box and thumbWidth share 160. The capture time is left unset, which the
// text shows as "-".
RecordEntry entry(const QByteArray &picture)
{
    RecordEntry e;
    e.thumbName = picture + ".jpg";
    e.pictureName = picture;
    e.pictureSize = 1234;
    e.pictureTime = 1700000000;
    e.pictureTimeNs = 123456789;
    e.box = 160;
    // The last number is a time in nanoseconds, second 1700000001 plus 1 ns. It is beyond what a
    // double holds exactly, so a detour through floating point would lose the final 1.
    e.thumb = {2049, 77, 5120, 1700000001000000001};
    e.thumbWidth = 160;
    e.thumbHeight = 120;
    e.width = 4000;
    e.height = 3000;
    return e;
}

// Works on its own copy of the entry and sets the flag together with both values, since the flag
// is what tells a capture time from none.
RecordEntry taken(RecordEntry e, QDate date, QTime time)
{
    e.hasTaken = true;
    e.takenDate = date;
    e.takenTime = time;
    return e;
}

TEST(ThumbRecordTest, EveryEntryReadsBackAsItWasWritten)
{
    // Numbers at the ends of their types, senseless for a picture but legal in the text: reading
    // must neither clamp them nor wrap them round.
    RecordEntry extremes = entry("z.jpg");
    extremes.pictureSize = LLONG_MAX;
    extremes.pictureTime = LLONG_MIN;
    extremes.thumb = {ULLONG_MAX, ULLONG_MAX - 1, 0, -1};
    extremes.width = INT_MIN;
    extremes.height = INT_MAX;
    const RecordEntry cases[] = {
        entry("a.jpg"),
        extremes,
        entry("with space %41 and\nnewline.jpg"),
        entry("\xc3\xb1"
              "and\xfe"
              ".jpg"), // UTF-8 and a byte that is not
        taken(entry("t1.jpg"), QDate(2024, 2, 29), QTime(23, 59, 59)),
        taken(entry("t2.jpg"), QDate(1, 1, 1), QTime(0, 0, 0)),
        taken(entry("t3.jpg"), QDate(9999, 12, 31), QTime(12, 0, 0)),
    };
    // The space and the percent sign in the source must both be escaped: a bare space would end
    // the field, and a bare percent sign would read as the start of an escape.
    ThumbRecord record{"/fotos/de 2024/%", {}};
    for (const RecordEntry &e : cases)
        record.entries.push_back(e);
    const QByteArray text = serializeRecord(record);
    // Starts at -1 so that the 0 expected below can only have been set by parseRecord.
    qsizetype ignored = -1;
    const std::optional<ThumbRecord> read = parseRecord(text, &ignored);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(ignored, 0);
    EXPECT_EQ(read->source, record.source);
    EXPECT_TRUE(sameRecord(*read, record));
    // Writing what was read gives the same bytes, so a record does not drift from one rewrite to
    // the next.
    EXPECT_EQ(serializeRecord(*read), text);
    for (const RecordEntry &e : cases) {
        SCOPED_TRACE(e.pictureName.toStdString());
        // A journal line carries its source directory besides the entry, and parseJournal is told
        // which source to expect; here the two agree, so the one line yields the one entry.
        const std::vector<RecordEntry> journal = parseJournal(journalLine(record.source, e), record.source);
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal.front(), e);
    }
}

TEST(ThumbRecordTest, TheTextIsSortedByPictureAndOneLineAnEntry)
{
    // The entries are given in the wrong order on purpose, and the hour, minute and second have
    // one digit each: 8:03:09 must come out as 08:03:09.
    const ThumbRecord record{"/f",
                             {taken(entry("b.jpg"), QDate(2024, 1, 5), QTime(8, 3, 9)), entry("a b.jpg")}};
    EXPECT_EQ(serializeRecord(record),
              "galerix-thumbs 1\n"
              "source /f\n"
              "thumb a%20b.jpg.jpg a%20b.jpg 1234 1700000000 123456789 160 2049 77 5120 1700000001000000001 "
              "160 120 4000 3000 -\n"
              "thumb b.jpg.jpg b.jpg 1234 1700000000 123456789 160 2049 77 5120 1700000001000000001 "
              "160 120 4000 3000 2024-01-05T08:03:09\n");
}

TEST(ThumbRecordTest, TheSameEntriesInAnotherOrderAreTheSameRecord)
{
    const ThumbRecord one{"/f", {entry("a.jpg"), entry("b.jpg")}};
    ThumbRecord other{"/f", {entry("b.jpg"), entry("a.jpg")}};
    EXPECT_TRUE(sameRecord(one, other));
    // One nanosecond in the thumbnail's time is enough to make the records differ, with the names
    // and sizes all alike.
    other.entries[0].thumb.timeNs += 1; // the thumbnail was written again
    EXPECT_FALSE(sameRecord(one, other));
    EXPECT_FALSE(sameRecord(one, ThumbRecord{"/g", one.entries}));
    EXPECT_FALSE(sameRecord(one, ThumbRecord{"/f", {entry("a.jpg")}}));
}

// Fields not written in the usual form are read as they always were;
// anything else makes the whole record damaged.
TEST(ThumbRecordTest, UnusualFieldsReadAsBeforeAndBadOnesDamageTheRecord)
{
    // Each text is put together as head, ten numbers, tail and capture time. The ten run from the
    // picture's size, time and nanoseconds through the box and the four numbers of the thumbnail
    // file to the thumbnail's width and height.
    const QByteArray head = "galerix-thumbs 1\nsource /f\nthumb a.jpg.jpg a.jpg ";
    const QByteArray tail = " 4000 3000 ";
    const struct
    {
        QByteArray numbers, taken;
        bool read;
        // Rows that are not read leave these defaults, which are then never compared. The device
        // is 3 in most rows, so only those about the device give another.
        qint64 size = 0;
        QDate date = {};
        quint64 device = 3;
    } cases[] = {
        {"0012 1 2 160 3 4 5 6 160 120", "-", true, 12},
        {"-0 1 2 160 3 4 5 6 160 120", "-", true, 0},
        {"99999999999999999999 1 2 160 3 4 5 6 160 120", "-", false}, // too large
        {"12 1 2 160 -3 4 5 6 160 120", "-", false}, // a device is never negative
        {"12 1 2 160 3 4 5 6 160 120", "2024-02-30T00:00:00", false},
        {"12 1 2 160 3 4 5 6 160 120", "2024-01-01T24:00:00", false},
        {"12 1 2 160 3 4 5 6 160 120", "2024-01-01T00:00", false},
        {"12 1 2 160 3 4 5 6 160 120", "2024-1-01T00:00:00", false},
        {"12 1 2 160 3 4 5 6 160 120", "2024-03-01T10:00:00", true, 12, QDate(2024, 3, 1)},
        {"12 1 x 160 3 4 5 6 160 120", "-", false},
        {"12 1 2 160 3 4 5 6 160", "-", false}, // a field short
        {"+12 1 2 160 3 4 5 6 160 120", "-", true, 12},
        {"000000000000000000000012 1 2 160 3 4 5 6 160 120", "-", true, 12},
        {"9223372036854775807 1 2 160 3 4 5 6 160 120", "-", true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808 1 2 160 3 4 5 6 160 120", "-", true, std::numeric_limits<qint64>::min()},
        {"9223372036854775808 1 2 160 3 4 5 6 160 120", "-", false}, // one too large
        {"12 1 2 160 18446744073709551615 4 5 6 160 120", "-", true, 12, {}, ~quint64(0)},
        {"12 1 2 160 18446744073709551616 4 5 6 160 120", "-", false},
        {"12 1 2 160 -0 4 5 6 160 120", "-", true, 12, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.numbers + " | " + c.taken).toStdString());
        const std::optional<ThumbRecord> read = parseRecord(head + c.numbers + tail + c.taken + '\n');
        ASSERT_EQ(read.has_value(), c.read);
        // A damaged record has no entries to look at; the line above has already checked that this
        // was expected.
        if (!read)
            continue;
        ASSERT_EQ(read->entries.size(), 1u);
        EXPECT_EQ(read->entries[0].pictureSize, c.size);
        EXPECT_EQ(read->entries[0].takenDate, c.date);
        EXPECT_EQ(read->entries[0].thumb.device, c.device);
    }
}

TEST(ThumbRecordTest, ARecordCutShortOrOfAnotherVersionIsDamaged)
{
    // The entry has no capture time, so its line ends in "-". The replacement of " 1\n" below
    // therefore touches the version in the first line and nothing else.
    const QByteArray whole = serializeRecord({"/f", {entry("a.jpg")}});
    EXPECT_TRUE(parseRecord(whole).has_value());
    EXPECT_TRUE(parseRecord("galerix-thumbs 1\nsource /f\n").has_value()); // no thumbnails yet
    // In turn: the last newline gone, the last five fields gone (chopped(20) takes exactly "160
    // 120 4000 3000 -" and its newline), another version, an empty line too many, no source line,
    // and no text at all.
    for (const QByteArray &text :
         {whole.chopped(1), whole.chopped(20), QByteArray(whole).replace(" 1\n", " 2\n"), whole + "\n",
          QByteArray("galerix-thumbs 1\n"), QByteArray()}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(parseRecord(text).has_value());
    }
}

} // namespace
