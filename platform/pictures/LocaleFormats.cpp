#include "platform/pictures/LocaleFormats.h"

#include <ctime>

namespace galerix {

namespace {

// What the locale's own long time format says about the hour.
struct HourStyle
{
    QString hourToken = QStringLiteral("HH"); // "h", "hh", "H" or "HH"
    QString designatorToken; // "AP", "ap", "A", "a" or empty
    bool designatorFirst = false;
};

HourStyle hourStyleOf(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    HourStyle style;
    qsizetype hourAt = -1;
    qsizetype designatorAt = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if ((c == u'h' || c == u'H') && hourAt < 0) {
            hourAt = i;
            const bool twice = i + 1 < format.size() && format[i + 1] == c;
            style.hourToken = twice ? QString(2, c) : QString(c);
            i += twice ? 1 : 0;
        } else if ((c == u'a' || c == u'A') && designatorAt < 0) {
            designatorAt = i;
            const bool withP = i + 1 < format.size() && format[i + 1] == (c == u'a' ? u'p' : u'P');
            style.designatorToken = withP ? format.mid(i, 2) : QString(c);
            i += withP ? 1 : 0;
        }
    }
    style.designatorFirst = designatorAt >= 0 && hourAt >= 0 && designatorAt < hourAt;
    return style;
}

} // namespace

RegionalFormats::RegionalFormats(const QLocale &locale)
    : m_locale(locale)
{
    const HourStyle style = hourStyleOf(locale);
    const bool twelveHour = !style.designatorToken.isEmpty() && style.hourToken[0] == u'h';
    // The hour is formatted with the 24-hour token on a value already brought
    // into range, so that Qt does not need the designator in the same format.
    const QString hourFormat = style.hourToken.toUpper();
    for (int h = 0; h < 24; ++h) {
        const int shown = twelveHour ? (h % 12 == 0 ? 12 : h % 12) : h;
        const QString hour = locale.toString(QTime(shown, 0, 0), hourFormat);
        QString designator;
        if (!style.designatorToken.isEmpty())
            designator = locale.toString(QTime(h, 0, 0), style.designatorToken);
        if (designator.isEmpty()) {
            m_before[h] = hour;
        } else if (style.designatorFirst) {
            m_before[h] = designator + u' ' + hour;
        } else {
            m_before[h] = hour;
            m_after[h] = u' ' + designator;
        }
    }
    for (int n = 0; n < 60; ++n)
        m_twoDigits[n] = locale.toString(QTime(0, n, 0), QStringLiteral("mm"));
    ::tzset();
}

QString RegionalFormats::shortDate(QDate date) const
{
    if (date != m_lastDate || m_lastDateText.isNull()) {
        m_lastDate = date;
        m_lastDateText = m_locale.toString(date, QLocale::ShortFormat);
    }
    return m_lastDateText;
}

QString RegionalFormats::longTime(QTime time) const
{
    QString text;
    appendLongTime(text, time);
    return text;
}

void RegionalFormats::appendLongTime(QString &out, QTime time) const
{
    if (!time.isValid())
        return;
    const int h = time.hour();
    out += m_before[h];
    out += u':';
    out += m_twoDigits[time.minute()];
    out += u':';
    out += m_twoDigits[time.second()];
    out += m_after[h];
}

QString RegionalFormats::fileTime(qint64 secondsSinceEpoch) const
{
    QString text;
    appendFileTime(text, secondsSinceEpoch);
    return text;
}

void RegionalFormats::appendFileTime(QString &out, qint64 secondsSinceEpoch) const
{
    // localtime_r rather than QDateTime: without TZ set, each QDateTime
    // conversion looks at the system's zone file again, which costs a page
    // of 100,000 pictures a third of a second.
    // Pictures of one folder were mostly written within the same minutes:
    // the zone's offset is looked up once per minute, not per file.
    std::tm local{};
    const qint64 minute = secondsSinceEpoch - ((secondsSinceEpoch % 60) + 60) % 60;
    if (m_hasMinute && minute == m_minute) {
        local = m_minuteTm;
        local.tm_sec = int(secondsSinceEpoch - minute);
    } else {
        const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
        if (!::localtime_r(&t, &local))
            return;
        // Zones whose minutes do not begin with the epoch's (offsets of odd
        // seconds in old local mean times, zones that count leap seconds)
        // are looked up every time.
        m_hasMinute = local.tm_sec == int(secondsSinceEpoch - minute);
        m_minute = minute;
        m_minuteTm = local;
    }
    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second (tm_sec 60) is shown as the last second of its minute.
    const QTime time(local.tm_hour, local.tm_min, qMin(local.tm_sec, 59));
    if (date != m_lastDate || m_lastDateText.isNull()) {
        m_lastDate = date;
        m_lastDateText = m_locale.toString(date, QLocale::ShortFormat);
    }
    out += m_lastDateText;
    out += u' ';
    appendLongTime(out, time);
}

QString shortDateText(QDate date, const QLocale &locale)
{
    return locale.toString(date, QLocale::ShortFormat);
}

QString longTimeText(QTime time, const QLocale &locale)
{
    return RegionalFormats(locale).longTime(time);
}

} // namespace galerix
