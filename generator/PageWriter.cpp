#include "generator/PageWriter.h"

#include "generator/HtmlText.h"

#include <algorithm>

namespace galerix {

namespace {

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
    // Two in every entry with thumbnails: written in place, not converted.
    const qsizetype at = out.size();
    out.resize(at + (end - p));
    std::transform(p, end, out.data() + at, [](char digit) { return QChar(char16_t(digit)); });
}

// The name without its extension: what a picture is called when it has no caption.
QByteArray stem(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.first(dot) : name;
}

// A picture that a set's album shows from a folder below it is listed by
// its path below the album; what it is called is the path's last name.
QByteArray ownName(const QByteArray &listed)
{
    const qsizetype slash = listed.lastIndexOf('/');
    return slash < 0 ? listed : listed.sliced(slash + 1);
}

} // namespace

PageWriter::PageWriter(PageRun &run, GenerationState &state)
    : m_run(run)
    , m_state(state)
{
}

void PageWriter::startPage(OutputLines &out)
{
    m_run.out = &out;
    m_state.PairsTurn = true;
    m_state.GroupTurn = 1;
    m_state.FirstThumbnail = true;
}

void PageWriter::MakeThumbnails(const std::vector<PictureFacts> &facts)
{
    m_state.FirstThumbnail = true;
    PageRun &run = m_run;
    // Room for the entries at once rather than by doubling a page of megabytes;
    // a page beyond the cap grows as it goes.
    constexpr qsizetype MaxReserved = qsizetype(1) << 28;
    const qsizetype count = qsizetype(run.files.size());
    const qsizetype perEntry = qMax(run.pairs.literalLength(), run.nones.literalLength())
        + run.templates.MiddleThumbnail.size() + 3 * run.linkPrefix.size() + 160;
    run.out->reserve(qMin(MaxReserved, run.out->text().size() + count * perEntry));

    for (const std::uint32_t index : run.pageOrder(facts))
        MakeOneThumbnail(*run.files[index], index < facts.size() ? &facts[index] : nullptr);
}

void PageWriter::MakeOneThumbnail(const FileRecord &file, const PictureFacts *facts)
{
    PageRun &run = m_run;
    beginEntry();
    run.entry.resize(0);
    appendEntry(file, facts, run.entry);
    AddOutput(run.entry);
    endEntry(m_state.ThumbnailNumber);
}

void PageWriter::beginEntry()
{
    if (m_state.FirstThumbnail) {
        m_state.FirstThumbnail = false;
        if (m_run.templates.Group >= 1)
            InsertStartTag();
    } else {
        AddOutput(m_run.templates.MiddleThumbnail);
    }
}

void PageWriter::endEntry(int position)
{
    const int group = m_run.templates.Group;
    if (group >= 1 && position % group == 0) {
        InsertEndTag();
        InsertStartTag();
    }
    ++m_state.ThumbnailNumber;
}

void PageWriter::InsertStartTag()
{
    const TemplateSet &t = m_run.templates;
    if (m_state.GroupTurn == 1) {
        AddOutput(u"<!-- Group 1 -->");
        AddOutput(t.StartGroup1);
    } else {
        AddOutput(u"<!-- Group 2 -->");
        AddOutput(t.StartGroup2);
    }
}

void PageWriter::InsertEndTag()
{
    const TemplateSet &t = m_run.templates;
    if (m_state.GroupTurn == 1) {
        AddOutput(t.EndGroup1);
        AddOutput(u"<!-- Fin Group 1 -->");
    } else {
        AddOutput(t.EndGroup2);
        AddOutput(u"<!-- Fin Group 2 -->");
    }
    m_state.GroupTurn = m_state.GroupTurn == 1 ? 2 : 1;
}

void PageWriter::AddOutput(QStringView text)
{
    m_run.out->add(text);
}

void PageWriter::appendEntry(const FileRecord &file, const PictureFacts *facts, QString &out)
{
    PageRun &run = m_run;
    const bool readable = facts && facts->readable;
    const bool hasThumb = facts && facts->hasThumb;
    const EntryTemplate &definition = m_state.PairsTurn ? run.pairs : run.nones;
    m_state.PairsTurn = !m_state.PairsTurn;
    // A definition tends to name the file twice (link and picture, or text
    // and alt text): each of these values is made once per entry.
    bool haveFile = false;
    bool haveName = false;
    bool haveCaption = false;
    definition.expand(out, [&](EntryKey key, QString &text) {
        switch (key) {
        case EntryKey::Thumb:
            if (hasThumb) {
                text += run.thumbPrefix;
                appendLinkPath(text, facts->thumbLink);
                break;
            }
            Q_FALLTHROUGH(); // no thumbnail: the picture itself
        case EntryKey::File:
            if (!haveFile) {
                run.fileText.resize(0);
                run.fileText += run.linkPrefix;
                appendLinkPath(run.fileText, file.Name);
                haveFile = true;
            }
            text += run.fileText;
            break;
        case EntryKey::Name:
            if (!haveName) {
                run.nameText.resize(0);
                appendHtmlName(run.nameText, ownName(file.Name));
                haveName = true;
            }
            text += run.nameText;
            break;
        case EntryKey::Time: run.formats.appendFileTime(text, file.Time); break;
        case EntryKey::Size: appendNumber(text, file.Size); break;
        case EntryKey::KSize: appendNumber(text, file.Size / 1024); break;
        case EntryKey::Numb: appendNumber(text, m_state.ThumbnailNumber); break;
        case EntryKey::Width:
            if (readable)
                appendNumber(text, facts->width);
            break;
        case EntryKey::Height:
            if (readable)
                appendNumber(text, facts->height);
            break;
        case EntryKey::Taken:
            if (readable && facts->hasTaken) {
                text += run.formats.shortDate(facts->takenDate);
                text += u' ';
                text += run.formats.longTime(facts->takenTime);
            }
            break;
        case EntryKey::TWidth:
            if (hasThumb)
                appendNumber(text, facts->thumbWidth);
            break;
        case EntryKey::THeight:
            if (hasThumb)
                appendNumber(text, facts->thumbHeight);
            break;
        case EntryKey::Caption:
        case EntryKey::Alt:
            if (!haveCaption) {
                run.captionText.resize(0);
                if (facts)
                    appendHtmlText(run.captionText, facts->caption);
                haveCaption = true;
            }
            if (key == EntryKey::Alt && run.captionText.isEmpty())
                appendHtmlName(text, stem(ownName(file.Name)));
            else
                text += run.captionText;
            break;
        case EntryKey::Kind: text += u"image"; break;
        case EntryKey::Title:
        case EntryKey::Count: break; // no keys of a picture's entry
        }
    });
}

} // namespace galerix
