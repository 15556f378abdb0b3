/*
 * Holds the scheme table to its rules at compile time and supplies the functions that its rows
 * point to or that search it. The static_asserts walk all rows, so a row that breaks a rule stops
 * the build. At run time putTemplate moves a loaded text into the TemplateSet member its row
 * names, passing numbers through the row's parse. The check functions reuse the parsers and let
 * their errors through.
 */
#include "schemes/SchemeFieldTable.h"

#include "platform/base/Error.h"
#include "schemes/SchemeMessages.h"

#include <algorithm>
#include <optional>

namespace galerix {

namespace {

bool isDigits(QStringView text)
{
    // all_of is true for an empty range, hence the separate test. Only ASCII digits pass, which
    // lets boundedWholeNumber read a failed conversion as overflow.
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Decimal digits with an optional sign and blanks around them, brought into
// minimum..maximum however long they are; nothing for any other text.
std::optional<int> boundedWholeNumber(QStringView text, int minimum, int maximum)
{
    QStringView digits = text.trimmed();
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.front() == u'-';
        // Blanks are not trimmed again after the sign, so "- 5" and "+-5" are no numbers.
        digits = digits.mid(1);
    }
    if (!isDigits(digits))
        return std::nullopt;
    bool fits = false;
    const qlonglong value = digits.toLongLong(&fits);
    // Only digits are left here, so the number is too long for 64 bits and its sign alone picks
    // the bound.
    if (!fits)
        return negative ? minimum : maximum;
    // The value is never negative before the sign is applied, so negating it cannot overflow.
    // Bounding comes before the narrowing to int: in 0..100, "-5" gives 0 and "250" gives 100.
    return int(qBound(qlonglong(minimum), negative ? -value : value, qlonglong(maximum)));
}

// Expects digits only and checks nothing; "200" runs through 2, 20 and 200.
constexpr int digitsValue(QStringView text)
{
    int value = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    return value;
}

// Each field's name is spelled once: two rows of one name would store one
// value twice.
constexpr bool namesAreUnique()
{
    for (const SchemeField &field : SchemeFieldTable) {
        // The search returns the first row of a name, so a second row finds the other's address.
        // Sections are not compared: a name must be unique across all of them.
        if (findSchemeField(field.name) != &field)
            return false;
    }
    return true;
}

static_assert(namesAreUnique());

constexpr bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// A check box has two states; a missing value and an empty one must load alike.
constexpr bool wordsFitTheirKinds()
{
    for (const SchemeField &field : SchemeFieldTable) {
        const bool worded = field.kind == FieldKind::Choice || field.kind == FieldKind::Flag;
        // Holds both ways, because canonicalWord treats any row with words as worded. It also
        // ensures that front() below has a word to read.
        if (worded != !field.words.empty())
            return false;
        if (field.kind == FieldKind::Flag && field.words.size() != 2)
            return false;
        if (worded && !sameText(field.fallback, field.words.front()))
            return false;
    }
    return true;
}

static_assert(wordsFitTheirKinds());

constexpr bool isSetting(const SchemeField &field)
{
    return field.kind == FieldKind::Line || field.kind == FieldKind::Number || field.kind == FieldKind::Choice
        || field.kind == FieldKind::Flag;
}

// The window makes a control only for a setting, a list item for each word,
// and places each setting of a tab on a line of its own; the command line
// puts an option's value in a member of the page run's.
constexpr bool controlsFitTheirRows()
{
    for (const SchemeField &field : SchemeFieldTable) {
        if (field.tab != SettingTab::None && (!isSetting(field) || field.label.empty()))
            return false;
        if (field.kind == FieldKind::Number && field.minimum > field.maximum)
            return false;
        if (field.kind == FieldKind::Choice && field.captions.size() != field.words.size())
            return false;
        // The length is tested before the two characters are read. A Directory has no TemplateSet
        // member for putTemplate to fill.
        if (!field.option.empty()
            && (field.kind == FieldKind::Directory || field.option.size() < 3 || field.option[0] != u'-'
                || field.option[1] != u'-'))
            return false;
        for (const SchemeField &other : SchemeFieldTable) {
            if (&other == &field)
                continue;
            if (field.tab != SettingTab::None && other.tab == field.tab && other.line == field.line)
                return false;
            if (!field.option.empty() && sameText(field.option, other.option))
                return false;
        }
    }
    return true;
}

static_assert(controlsFitTheirRows());
// A row that is renamed or removed also stops the build here, since a null pointer cannot be
// followed in a constant expression.
static_assert(digitsValue(findSchemeField(u"ThumbSize")->fallback) == DefaultThumbSize);
// A scheme without them makes the one page of old (TemplateSet's defaults).
static_assert(digitsValue(findSchemeField(u"AlbumDepth")->fallback) == 0);
static_assert(digitsValue(findSchemeField(u"PageSize")->fallback) == 0);

} // namespace

int parseThumbSize(const QString &text)
{
    bool ok = false;
    const qlonglong value = QStringView(text).trimmed().toLongLong(&ok);
    if (!ok)
        return DefaultThumbSize;
    return int(qBound(qlonglong(layout::MinThumbSize), value, qlonglong(layout::MaxThumbSize)));
}

int parseGroupSize(const QString &text)
{
    // Tests whether there is a number, not its value: 0 is a valid group size.
    if (const std::optional<int> value = boundedWholeNumber(text, layout::MinGroup, layout::MaxGroup))
        return *value;
    throw Error(msg::invalidInteger().arg(text));
}

int parseAlbumDepth(const QString &text)
{
    return boundedWholeNumber(text, 0, MaxAlbumDepth).value_or(0);
}

int parsePageSize(const QString &text)
{
    return boundedWholeNumber(text, 0, MaxPageSize).value_or(0);
}

void checkPictureTypes(const QString &text)
{
    parsePictureTypes(text);
}

void checkPageOrder(const QString &text)
{
    parsePageOrder(text);
}

void checkReverse(const QString &text)
{
    parseReverse(text);
}

void checkCaptionSources(const QString &text)
{
    thumbs::parseCaptionSources(text);
}

QString canonicalWord(const SchemeField &field, const QString &stored)
{
    const QStringView word = QStringView(stored).trimmed();
    // Text of blanks alone counts as empty. A row without words passes this test and the loop, and
    // gets its text back unchanged.
    if (word.isEmpty() && !field.words.empty())
        return field.words.front().toString();
    for (QStringView known : field.words) {
        if (word.compare(known, Qt::CaseInsensitive) == 0)
            return known.toString();
    }
    return stored;
}

const SchemeField *findSchemeOption(QStringView option)
{
    // Rows without an option hold an empty one, so an empty argument would otherwise match the
    // first of them.
    if (option.isEmpty())
        return nullptr;
    for (const SchemeField &field : SchemeFieldTable) {
        if (field.option == option)
            return &field;
    }
    return nullptr;
}

void putTemplate(TemplateSet &templates, const SchemeField &field, const QString &value)
{
    // A Directory row has neither pointer and changes nothing. A row that sets number must set
    // parse too, as it is called untested.
    if (field.text)
        templates.*field.text = value;
    else if (field.number)
        templates.*field.number = field.parse(value);
}

std::vector<const SchemeField *> checkedSchemeFields()
{
    std::vector<const SchemeField *> fields;
    for (const SchemeField &field : SchemeFieldTable) {
        if (field.check)
            fields.push_back(&field);
    }
    // The sort does not keep the order of equal turns, so each check needs its own. Turns 2, 1, 5,
    // 3, 4 in the table put PictureTypes first and CaptionSources last.
    std::sort(fields.begin(), fields.end(),
              [](const SchemeField *a, const SchemeField *b) { return a->checkTurn < b->checkTurn; });
    return fields;
}

} // namespace galerix
