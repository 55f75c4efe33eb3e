/*
 * Asks the web service for the newest build of this platform and turns the answer into a published
 * notice. Both check and checkNow go through ask, which sends one bounded request, parses the body
 * on a worker thread, compares builds, reads the postponed build only for an automatic check of an
 * optional update, and chooses a download page. postpone writes the build to kPostponedFile in the
 * same store that postponedBuild reads. After the parse and after the postponement read, a
 * QPointer keeps a destroyed checker from being touched.
 */
#include "state/update_checker.h"
#include "state/update_reply.h"

#include "core/data/directory_json_files.h"
#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/net/network_error.h"
#include "core/net/url_reference.h"
#include "core/util/json.h"
#include "core/util/json_writer.h"
#include "core/util/uri.h"

#include <boost/json/value.hpp>

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrentRun>

#include <utility>

const QString UpdateChecker::kPostponedFile = QStringLiteral("update-postponed.json");

namespace {

// An http or https address with a host: the only kind a download page can be built on. The page
// goes to the browser, so a reply naming any other scheme (smb:, ftp:, file:) is not followed.
bool isWebAddress(const QString &text)
{
    const auto uri = Uri::parse(text);
    return uri && (uri->scheme() == u"http" || uri->scheme() == u"https") && uri->hasAuthority() &&
           !uri->host().isEmpty();
}

} // namespace

UpdateChecker::UpdateChecker(QString webServiceBase, QString downloadSite, std::shared_ptr<HttpClient> client,
                             QObject *parent)
    : QObject(parent)
    , m_webServiceBase(std::move(webServiceBase))
    , m_downloadSite(std::move(downloadSite))
    , m_client(client ? std::move(client) : http_client_factory::create())
{}

UpdateChecker::~UpdateChecker() = default;

UpdateChecker &UpdateChecker::shared()
{
    // Never destroyed: a check may still be waiting when the program ends.
    static UpdateChecker *checker = new UpdateChecker;
    return *checker;
}

void UpdateChecker::clearNotice()
{
    if (!m_notice)
        return;
    m_notice.reset();
    Q_EMIT noticeChanged();
}

QCoro::Task<> UpdateChecker::check(qint64 runningBuild)
{
    // An empty platform returns without setting m_asked, so a later check made once a platform is
    // set still asks.
    if (m_asked || m_platform.isEmpty())
        co_return;
    m_asked = true;
    co_await ask(runningBuild, false);
}

QCoro::Task<UpdateResult> UpdateChecker::checkNow(qint64 runningBuild)
{
    if (m_platform.isEmpty())
        co_return UpdateResult::failed;
    // Setting m_asked here means an automatic check() after a manual one does nothing.
    m_asked = true;
    co_return co_await ask(runningBuild, true);
}

QCoro::Task<> UpdateChecker::postpone()
{
    // A mandatory notice cannot be postponed and stays shown.
    if (!m_notice || m_notice->mandatory)
        co_return;
    const qint64 build = m_notice->build;
    // Cleared before the write, so the notice goes away even when no store is set or the write
    // throws.
    clearNotice();
    if (!m_files)
        co_return;
    const std::shared_ptr<JsonFileStore> files = m_files;
    co_await files->writeWith(kPostponedFile, [build](json::Writer &w) { w.value(build); });
}

QCoro::Task<UpdateResult> UpdateChecker::ask(qint64 runningBuild, bool manual)
{
    const auto address =
        url_reference::resolved(m_webServiceBase, QStringLiteral("v1/version?plataforma=") + m_platform);
    if (m_webServiceBase.isEmpty() || !address)
        co_return UpdateResult::failed;

    const QPointer<UpdateChecker> self(this);
    UpdateReply reply;
    try {
        HttpRequest request;
        request.url = *address;
        request.timeouts.total = m_timeout;
        request.bodyLimits.maxBytes = kMaxReplyBytes;
        const std::shared_ptr<HttpClient> client = m_client;
        HttpResponse response = co_await client->send(std::move(request));
        // Any status other than 200 counts as a failed check, not as up to date.
        if (response.statusCode() != 200)
            co_return UpdateResult::failed;
        const QByteArray body = co_await response.readAll();
        // The answer may be a megabyte of anything: checked and parsed on a worker.
        QFuture<std::optional<UpdateReply>> reading =
            QtConcurrent::run([body] { return update_reply::read(body); });
        std::optional<UpdateReply> read = co_await reading;
        if (!self || !read)
            co_return UpdateResult::failed;
        reply = std::move(*read);
    } catch (const NetworkError &) {
        co_return UpdateResult::failed;
    }

    // A reply without a version, or whose build is not newer, means up to date: running 120
    // against a reply build of 120 gives upToDate.
    if (reply.version.isEmpty() || runningBuild >= reply.build)
        co_return UpdateResult::upToDate;
    // Running 100, build 120, minimum 110 gives mandatory; with minimum 100 it is optional, since
    // the comparison is strict.
    const bool mandatory = runningBuild < reply.minimum;
    if (!manual && !mandatory) {
        const std::optional<qint64> postponed = co_await postponedBuild();
        if (!self)
            co_return UpdateResult::failed;
        // When the offered build is the postponed one, the result is available but nothing is
        // published; a build newer than the postponed one is published again.
        if (postponed == reply.build)
            co_return UpdateResult::available;
    }
    // The reply's own site is used only when both it and the page built on it are web addresses;
    // otherwise the deployment's site is used, whose page may be empty if it cannot be resolved.
    QString page = isWebAddress(reply.site) ? pageOn(reply.site) : QString();
    if (!isWebAddress(page))
        page = pageOn(m_downloadSite);
    publish(
        UpdateNotice{.version = reply.version, .build = reply.build, .mandatory = mandatory, .page = page});
    co_return UpdateResult::available;
}

QCoro::Task<std::optional<qint64>> UpdateChecker::postponedBuild()
{
    if (!m_files)
        co_return std::nullopt;
    const std::shared_ptr<JsonFileStore> files = m_files;
    std::optional<json::Value> stored;
    try {
        stored = co_await files->read(kPostponedFile);
    } catch (const std::exception &) {
        co_return std::nullopt; // an unreadable file counts as no postponement
    }
    // A stored value that is not a number counts as no postponement.
    if (!stored || !stored->is_number())
        co_return std::nullopt;
    co_return update_reply::buildNumber(&*stored);
}

QString UpdateChecker::pageOn(const QString &site) const
{
    return url_reference::resolved(site, QStringLiteral("/descargas/") + m_platform).value_or(QString());
}

void UpdateChecker::publish(UpdateNotice notice)
{
    // Cleared first, so that listeners hear of it again when the same notice comes twice.
    m_notice.reset();
    Q_EMIT noticeChanged();
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
}
