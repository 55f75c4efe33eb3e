#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace test_support {

// Runs a test in a fixed local zone given as a POSIX rule, so that no zone database is needed,
// and puts the caller's zone back afterwards.
class LocalZone
{
public:
    explicit LocalZone(const char *rule)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", rule);
        tzset();
    }
    ~LocalZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    bool m_hadZone;
    QByteArray m_previous;
};

} // namespace test_support
