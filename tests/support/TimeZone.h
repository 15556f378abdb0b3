#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace galerix::test {

// Sets TZ for the life of the object, and the time zone with it.
class TimeZone
{
public:
    explicit TimeZone(const char *zone)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~TimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace galerix::test
