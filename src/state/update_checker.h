#pragma once

#include "core/util/value_equality.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <tuple>

class HttpClient;
class JsonFileStore;

// A newer build of the program than the one running.
struct UpdateNotice : ValueEquality<UpdateNotice>
{
    // The version text shown to the user.
    QString version;
    qint64 build = 0;
    // The running build is below the lowest build the service still accepts.
    bool mandatory = false;
    // The download page.
    QString page;

    auto props() const { return std::tie(version, build, mandatory, page); }
};

enum class UpdateResult { available, upToDate, failed };

// Asks the program's web service for the newest version for this platform and publishes an
// UpdateNotice when it is newer than the running build. The automatic check runs once per run and
// keeps quiet about a build the user postponed; the manual one always tells.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kTimeout{15};
    // The version answer is a few short fields.
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;
    static const QString kPostponedFile;

    // `webServiceBase` and `downloadSite` are the deployment's addresses; an empty service address
    // leaves every check failing without a request.
    explicit UpdateChecker(QString webServiceBase = {}, QString downloadSite = {},
                           std::shared_ptr<HttpClient> client = {}, QObject *parent = nullptr);
    ~UpdateChecker() override;

    // The process's checker, made on first use and kept until the end.
    static UpdateChecker &shared();

    const QString &webServiceBase() const { return m_webServiceBase; }
    void setWebServiceBase(QString address) { m_webServiceBase = std::move(address); }
    const QString &downloadSite() const { return m_downloadSite; }
    void setDownloadSite(QString address) { m_downloadSite = std::move(address); }
    // The data folder's store; while none is set nothing is read or written.
    void setFiles(std::shared_ptr<JsonFileStore> files) { m_files = std::move(files); }
    const QString &platform() const { return m_platform; }
    void setPlatform(QString platform) { m_platform = std::move(platform); }

    // The whole exchange with the service is bounded by this (kTimeout unless set).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    const std::optional<UpdateNotice> &notice() const { return m_notice; }
    void clearNotice();
    bool asked() const { return m_asked; }

    // The automatic check, made once per run; its outcome shows only through notice().
    QCoro::Task<> check(qint64 runningBuild);
    // The manual check: asks every time it is called.
    QCoro::Task<UpdateResult> checkNow(qint64 runningBuild);
    // Forgets a notice that is not mandatory and keeps its build as postponed. Throws
    // FileStoreError when the file cannot be written.
    QCoro::Task<> postpone();

Q_SIGNALS:
    void noticeChanged();

private:
    QCoro::Task<UpdateResult> ask(qint64 runningBuild, bool manual);
    QCoro::Task<std::optional<qint64>> postponedBuild();
    QString pageOn(const QString &site) const;
    void publish(UpdateNotice notice);

    QString m_webServiceBase;
    QString m_downloadSite;
    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<JsonFileStore> m_files;
    QString m_platform = QStringLiteral("android");
    std::chrono::milliseconds m_timeout = kTimeout;
    std::optional<UpdateNotice> m_notice;
    bool m_asked = false;
};
