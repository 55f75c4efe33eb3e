#pragma once

// A DNS-over-HTTPS resolver for tests: answers the JSON form ("Answer" records) over HTTPS
// on 127.0.0.1 from a table of host names. Its certificate comes from the test authority.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>

#include "http_test_server.h"

namespace test_support {

class DohStub
{
public:
    DohStub();

    // "Answer" records for a host, as JSON objects separated by commas.
    void setRecords(const QString &host, const QByteArray &records);
    // One A record.
    void setAddress(const QString &host, const QString &address);
    // The first `count` queries fail (a server error, then a body that is not JSON, in turn).
    void failFirst(int count);

    // Three resolver addresses, all this stub, for the fallback's configuration.
    QList<QString> resolverAddresses() const;
    int queryCount() const { return m_queries; }
    HttpTestServer &server() { return m_server; }

private:
    TestReply answer(const TestRequest &r);

    HttpTestServer m_server{HttpTestServer::Tls::on};
    mutable std::mutex m_mutex;
    QHash<QString, QByteArray> m_records;
    std::atomic<int> m_queries{0};
    std::atomic<int> m_failFirst{0};
};

} // namespace test_support
