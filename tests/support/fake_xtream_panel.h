#pragma once

// An Xtream Codes panel on the loopback test server: "player_api.php" answers per action, given
// by the test or read from a folder of captured answers, behind one account's credentials.

#include "support/http_test_server.h"

#include <QHash>
#include <QString>

#include <mutex>

namespace test_support {

class FakeXtreamPanel
{
public:
    // The default password holds the characters that break a hand-built query or path.
    explicit FakeXtreamPanel(QString username = QStringLiteral("demo user"),
                             QString password = QStringLiteral("p+a&s/s w%"), QByteArray basePath = {});

    const QString &username() const { return m_username; }
    const QString &password() const { return m_password; }
    // The server address as a user would type it ("http://127.0.0.1:<port>" and the base path).
    QString serverUrl() const;
    HttpTestServer &server() { return m_server; }

    // The answer to an action; the empty action is the account check. Actions without an answer
    // get 404; requests with other credentials get the panel's "auth": 0 answer.
    void answer(const QString &action, TestReply reply);
    void answer(const QString &action, QByteArray json);
    // Serves the captured answers of a folder: auth.json for the account check and
    // <action>.json for each action.
    void serveFolder(const QString &folder);

    // The actions asked so far in order ("" for the account check).
    QList<QString> actionsAsked() const;

private:
    TestReply reply(const TestRequest &request);

    QString m_username;
    QString m_password;
    QByteArray m_basePath;
    HttpTestServer m_server;
    mutable std::mutex m_mutex;
    QHash<QString, TestReply> m_answers;
};

} // namespace test_support
