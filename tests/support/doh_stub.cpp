/*
 * Answers DNS-over-HTTPS queries through the TLS test server's handler from a table of host names.
 * Each query is counted, and the first `failFirst` of them fail before any lookup happens. The
 * table is guarded by a mutex because tests fill it on their own thread while answers run on the
 * server's thread.
 */
#include "doh_stub.h"

namespace test_support {

DohStub::DohStub()
{
    m_server.setHandler([this](const TestRequest &r) { return answer(r); });
}

void DohStub::setRecords(const QString &host, const QByteArray &records)
{
    std::lock_guard lock(m_mutex);
    m_records.insert(host, records);
}

void DohStub::setAddress(const QString &host, const QString &address)
{
    setRecords(host, R"({"type":1,"data":")" + address.toUtf8() + "\"}");
}

void DohStub::failFirst(int count)
{
    m_failFirst = count;
}

QList<QString> DohStub::resolverAddresses() const
{
    const QString address = QStringLiteral("127.0.0.1:") + QString::number(m_server.port());
    return {address, address, address};
}

TestReply DohStub::answer(const TestRequest &r)
{
    // The count is taken before the failure check, so failed queries count too: with failFirst(3),
    // queries 1 and 3 get 500, query 2 the broken JSON, and query 4 the records.
    const int n = ++m_queries;
    if (m_failFirst >= n)
        return n % 2 ? TestReply::withStatus(500, "oops") : TestReply::text("{not json");
    const QString name = r.queryValue(QStringLiteral("name")).value_or(QString());
    QByteArray records;
    {
        std::lock_guard lock(m_mutex);
        // A name with no records gets Status 3 and no "Answer" list.
        if (!m_records.contains(name))
            return TestReply::text(R"({"Status":3})", "application/dns-json");
        records = m_records.value(name);
    }
    return TestReply::text(R"({"Status":0,"Answer":[)" + records + "]}", "application/dns-json");
}

} // namespace test_support
