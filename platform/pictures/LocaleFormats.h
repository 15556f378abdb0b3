#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <array>
#include <ctime>

namespace galerix {

// The user's regional date and time formats, as the page's "$DATE" and
// "$TIME" show them. Every function takes the locale, so the program passes
// QLocale::system() and tests pin the one they need.

// The short date of the locale ("5/1/24", "05.01.24", ...).
QString shortDateText(QDate date, const QLocale &locale);

// Hour, ":", minutes in two digits, ":", seconds in two digits. The hour has
// a leading zero where the locale's own time format writes one; in a
// 12-hour locale it runs from 1 to 12 and the morning or afternoon
// designator follows after a blank, or stands first where the locale puts
// it before the hour. No time zone.
QString longTimeText(QTime time, const QLocale &locale);

// The same formats, prepared once for many calls: a page run formats the
// time of every listed file.
class RegionalFormats
{
public:
    explicit RegionalFormats(const QLocale &locale);

    QString shortDate(QDate date) const;
    QString longTime(QTime time) const;
    // A file's last-write time (seconds since the epoch) in local time: the
    // short date, a blank and the long time.
    QString fileTime(qint64 secondsSinceEpoch) const;
    // The same, appended to `out` without a text of its own.
    void appendFileTime(QString &out, qint64 secondsSinceEpoch) const;

private:
    void appendLongTime(QString &out, QTime time) const;

    QLocale m_locale;
    std::array<QString, 24> m_before; // what stands before the minutes, per hour
    std::array<QString, 24> m_after; // what follows the seconds, per hour
    std::array<QString, 60> m_twoDigits;
    // Files of one directory often share their day.
    mutable QDate m_lastDate;
    mutable QString m_lastDateText;
    // The local time of the start of the last minute a file time fell in.
    mutable bool m_hasMinute = false;
    mutable qint64 m_minute = 0;
    mutable std::tm m_minuteTm{};
};

} // namespace galerix
