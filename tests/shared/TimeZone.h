#pragma once

#include "tests/shared/ScopedEnv.h"

#include <QByteArray>

#include <ctime>
#include <optional>

namespace galerix::test {

// Sets TZ for the life of the object, and the time zone with it.
class TimeZone
{
public:
    explicit TimeZone(const char *zone)
    {
        m_zone.emplace("TZ", zone);
        ::tzset();
    }
    ~TimeZone()
    {
        m_zone.reset(); // TZ as it was, then the zone read from it again
        ::tzset();
    }
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    std::optional<ScopedEnv> m_zone;
};

} // namespace galerix::test
