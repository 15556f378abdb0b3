#include "generator/PageGenerator.h"

#include "generator/EntryTemplate.h"
#include "generator/HtmlText.h"
#include "generator/NameOrder.h"
#include "generator/Substitution.h"
#include "platform/LocaleFormats.h"

#include <QFile>

namespace galerix {

namespace {

constexpr QStringView GeneratedBy = u"<!-- Generado por Galerix -->";

// Decimal digits straight into the page, without a text of their own.
void appendNumber(QString &out, qint64 value)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    const bool negative = value < 0;
    quint64 rest = negative ? quint64(0) - quint64(value) : quint64(value);
    do {
        *--p = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative)
        *--p = '-';
    out += QLatin1StringView(p, end - p);
}

bool needsDetails(const EntryTemplate &definition)
{
    return definition.uses(EntryKey::Size) || definition.uses(EntryKey::KSize)
        || definition.uses(EntryKey::Time);
}

} // namespace

// What one page run prepares once for all its entries.
struct PageGenerator::Run
{
    Run(const TemplateSet &templates, const QLocale &locale, QString linkPrefix)
        : templates(templates)
        , pairs(templates.DefTextPairs)
        , nones(templates.DefTextNones)
        , formats(locale)
        , linkPrefix(std::move(linkPrefix))
    {
    }

    const TemplateSet &templates;
    EntryTemplate pairs;
    EntryTemplate nones;
    RegionalFormats formats;
    QString linkPrefix;
    OutputLines *out = nullptr;
    // Reused from entry to entry; resize(0) keeps their room, clear() would not.
    QString entry;
    QString fileText; // "$FILE" and "$NAME" of the current file, made once
    QString nameText;
};

PageGenerator::PageGenerator()
    : m_locale(QLocale::system())
    , m_now([] { return QDateTime::currentDateTime(); })
{
}

PageGenerator::~PageGenerator() = default;

void PageGenerator::setRelativePrefix(const QString &prefix)
{
    m_state.RelativePrefix = prefix;
}

QString PageGenerator::linkPrefix()
{
    // A prefix in the drive notation ends in a backslash; its backslashes are
    // separators and become slashes. In the "/" notation a backslash belongs
    // to a directory's name and stays, to be percent-encoded.
    QString &prefix = m_state.RelativePrefix;
    if (prefix.endsWith(u'\\'))
        prefix.replace(u'\\', u'/');
    QString link;
    AppendLinkPath(link, QStringView(prefix));
    return link;
}

void PageGenerator::WritePage(const TemplateSet &templates, const QString &directory,
                              OutputLines &out)
{
    Run run(templates, m_locale, linkPrefix());
    run.out = &out;
    m_run = &run;
    struct Finish
    {
        Run *&run;
        ~Finish() { run = nullptr; }
    } finish{m_run};

    m_state.PairsTurn = true;
    m_state.GroupTurn = 1;
    m_state.ThumbnailNumber = 1;
    out.clear();
    AddOutput(GeneratedBy);
    AddOutput(MakeBodyTag(templates.StartBody, m_now(), m_locale));
    MakeThumbnails(directory);
    AddOutput(MakeBodyTag(templates.EndBody, m_now(), m_locale));
}

void PageGenerator::MakeThumbnails(const QString &directory)
{
    m_state.FirstThumbnail = true;
    if (!directory.startsWith(u'/'))
        return; // no directory chosen: nothing to list

    Run &run = *m_run;
    const FileDetails details = needsDetails(run.pairs) || needsDetails(run.nones)
        ? FileDetails::SizesAndTimes
        : FileDetails::NamesOnly;
    PictureListing listing = ListPictures(QFile::encodeName(directory), details);

    const NameOrder order(m_locale);
    order.sort(listing.Gif);
    order.sort(listing.Jpg);

    // Room for the entries at once rather than by doubling a page of megabytes;
    // a page beyond the cap grows as it goes.
    constexpr qsizetype MaxReserved = qsizetype(1) << 28;
    const qsizetype count = qsizetype(listing.Gif.size() + listing.Jpg.size());
    const qsizetype perEntry = qMax(run.pairs.literalLength(), run.nones.literalLength())
        + run.templates.MiddleThumbnail.size() + 3 * run.linkPrefix.size() + 160;
    run.out->reserve(qMin(MaxReserved, run.out->text().size() + count * perEntry));

    for (const FileRecord &file : listing.Gif)
        MakeOneThumbnail(file);
    for (const FileRecord &file : listing.Jpg)
        MakeOneThumbnail(file);
}

void PageGenerator::MakeOneThumbnail(const FileRecord &file)
{
    Run &run = *m_run;
    const bool grouping = run.templates.Group >= 1;
    if (m_state.FirstThumbnail) {
        m_state.FirstThumbnail = false;
        if (grouping)
            InsertStartTag();
    } else {
        AddOutput(run.templates.MiddleThumbnail);
    }

    run.entry.resize(0);
    appendEntry(run, file, run.entry);
    AddOutput(run.entry);

    if (grouping && m_state.ThumbnailNumber % run.templates.Group == 0) {
        InsertEndTag();
        InsertStartTag();
    }
    ++m_state.ThumbnailNumber;
}

void PageGenerator::InsertStartTag()
{
    const TemplateSet &t = m_run->templates;
    if (m_state.GroupTurn == 1) {
        AddOutput(u"<!-- Group 1 -->");
        AddOutput(t.StartGroup1);
    } else {
        AddOutput(u"<!-- Group 2 -->");
        AddOutput(t.StartGroup2);
    }
}

void PageGenerator::InsertEndTag()
{
    const TemplateSet &t = m_run->templates;
    if (m_state.GroupTurn == 1) {
        AddOutput(t.EndGroup1);
        AddOutput(u"<!-- Fin Group 1 -->");
    } else {
        AddOutput(t.EndGroup2);
        AddOutput(u"<!-- Fin Group 2 -->");
    }
    m_state.GroupTurn = m_state.GroupTurn == 1 ? 2 : 1;
}

void PageGenerator::AddOutput(QStringView text)
{
    m_run->out->add(text);
}

QString PageGenerator::MakeThumbnailTag(const TemplateSet &templates, const FileRecord &file)
{
    QString entry;
    if (m_run) {
        appendEntry(*m_run, file, entry);
    } else {
        Run run(templates, m_locale, linkPrefix());
        appendEntry(run, file, entry);
    }
    return entry;
}

void PageGenerator::appendEntry(Run &run, const FileRecord &file, QString &out)
{
    const EntryTemplate &definition = m_state.PairsTurn ? run.pairs : run.nones;
    m_state.PairsTurn = !m_state.PairsTurn;
    // A definition tends to name the file twice (link and picture, or text
    // and alt text): each of these values is made once per entry.
    bool haveFile = false;
    bool haveName = false;
    definition.expand(out, [&](EntryKey key, QString &text) {
        switch (key) {
        case EntryKey::File:
            if (!haveFile) {
                run.fileText.resize(0);
                run.fileText += run.linkPrefix;
                AppendLinkPath(run.fileText, file.Name);
                haveFile = true;
            }
            text += run.fileText;
            break;
        case EntryKey::Name:
            if (!haveName) {
                run.nameText.resize(0);
                AppendHtmlName(run.nameText, file.Name);
                haveName = true;
            }
            text += run.nameText;
            break;
        case EntryKey::Time:
            run.formats.appendFileTime(text, file.Time);
            break;
        case EntryKey::Size:
            appendNumber(text, file.Size);
            break;
        case EntryKey::KSize:
            appendNumber(text, file.Size / 1024);
            break;
        case EntryKey::Numb:
            appendNumber(text, m_state.ThumbnailNumber);
            break;
        }
    });
}

} // namespace galerix
