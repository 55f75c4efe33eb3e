/*
 * Serves one account's player_api.php on the loopback server. Each request's credentials are
 * checked first, then its action query value picks a stored reply. The replies live in a
 * mutex-guarded table because tests set them on their own thread while the server thread reads
 * them.
 */
#include "support/fake_xtream_panel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace test_support {

FakeXtreamPanel::FakeXtreamPanel(QString username, QString password, QByteArray basePath)
    : m_username(std::move(username))
    , m_password(std::move(password))
    , m_basePath(std::move(basePath))
{
    // Only this exact path is routed; other paths reach the server's default, which is 404 since
    // no handler is set.
    m_server.route(m_basePath + "/player_api.php", [this](const TestRequest &r) { return reply(r); });
}

QString FakeXtreamPanel::serverUrl() const
{
    return m_server.url(QString::fromUtf8(m_basePath));
}

void FakeXtreamPanel::answer(const QString &action, TestReply reply)
{
    std::lock_guard lock(m_mutex);
    m_answers.insert(action, std::move(reply));
}

void FakeXtreamPanel::answer(const QString &action, QByteArray json)
{
    answer(action, TestReply::text(std::move(json), "application/json"));
}

void FakeXtreamPanel::serveFolder(const QString &folder)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
    if (files.isEmpty())
        throw std::runtime_error("no captured panel answers in the folder");
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read a captured panel answer");
        // "get_live_streams.json" gives the action "get_live_streams"; "auth.json" is stored under
        // the empty action, the account check.
        const QString action = QFileInfo(name).completeBaseName();
        answer(action == QStringLiteral("auth") ? QString() : action, f.readAll());
    }
}

QList<QString> FakeXtreamPanel::actionsAsked() const
{
    QList<QString> actions;
    for (const TestRequest &r : m_server.requests()) {
        if (r.path == m_basePath + "/player_api.php")
            actions.append(r.queryValue(QStringLiteral("action")).value_or(QString()));
    }
    return actions;
}

TestReply FakeXtreamPanel::reply(const TestRequest &request)
{
    // A missing username or password compares unequal and gets the "auth": 0 answer, still with
    // status 200.
    if (request.queryValue(QStringLiteral("username")) != m_username ||
        request.queryValue(QStringLiteral("password")) != m_password)
        return TestReply::text(R"({"user_info":{"auth":0}})", "application/json");
    // A request without an action looks up the empty action, the account check.
    const QString action = request.queryValue(QStringLiteral("action")).value_or(QString());
    std::lock_guard lock(m_mutex);
    const auto it = m_answers.constFind(action);
    if (it == m_answers.constEnd())
        return TestReply::withStatus(404, "unknown action");
    return *it;
}

} // namespace test_support
