/*
 * Backs the playlist add and edit dialog: it holds the form's fields, decides whether the form can
 * be saved, and runs the password load, file pick, test and save as coroutines. begin() fills the
 * form from a stored playlist or from defaults and bumps m_generation, and dismiss() bumps it
 * again. Each coroutine captures the generation when it starts and, after every wait, checks a
 * QPointer to itself and stillShown() before touching the form. Saving a local file first prepares
 * a copy beside its final name and commits it only while the dialog is still open. It then stores
 * the playlist and password through the controller and starts a refresh.
 */
#include "ui/playlists/playlist_editor_model.h"

#include "core/catalog/catalog_loader.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/parsers/playlist_utils.h"
#include "core/text/error_text.h"
#include "core/util/address_credentials.h"
#include "core/util/address_policy.h"
#include "core/util/field_update.h"
#include "core/util/text.h"
#include "core/util/uri.h"
#include "core/util/uuid.h"
#include "core/xtream/xtream_account_info.h"
#include "core/xtream/xtream_client.h"
#include "data/cache_prefs.h"
#include "state/app_controller.h"
#include "ui/base/file_picker.h"
#include "ui/base/ui_services.h"
#include "ui/playlists/local_copy.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Lists are fetched over http and https only. A text without "http://" may still parse with a
// scheme of its own ("servidor.com:8080/lista.m3u" reads as the scheme "servidor.com").
bool hasAddress(const QString &text)
{
    // The text is trimmed before parsing, so surrounding blanks do not make an address invalid.
    const auto address = Uri::parse(text::trimmed(text));
    return address && address_policy::mayDownload(*address);
}

template <typename E>
E clampedEnum(int value)
{
    // Ints from the interface are clamped to the enum's range: -1 gives the first value and a
    // value that is too large gives the last.
    const auto &values = enumValues<E>();
    return values[std::clamp(value, 0, int(values.size()) - 1)];
}

} // namespace

PlaylistEditorModel::PlaylistEditorModel(QObject *parent)
    : ServicesModel(parent)
{
    // addressHint depends on the language and on the form, so it is notified on both.
    connect(Localized::shared(), &Localized::languageChanged, this, &PlaylistEditorModel::formatsChanged);
    connect(Localized::shared(), &Localized::languageChanged, this, &PlaylistEditorModel::addressHintChanged);
    connect(this, &PlaylistEditorModel::formChanged, this, &PlaylistEditorModel::addressHintChanged);
}

PlaylistEditorModel::~PlaylistEditorModel() = default;

template <typename T>
void PlaylistEditorModel::assign(T &field, const T &value)
{
    // field_update::assign reports whether the value changed; an unchanged value emits nothing.
    if (!field_update::assign(field, value))
        return;
    Q_EMIT formChanged();
    // The test's button follows whether the form can be saved.
    Q_EMIT stateChanged();
}

void PlaylistEditorModel::setKind(int kind)
{
    // A stored playlist keeps its kind.
    if (editing())
        return;
    assign(m_kind, clampedEnum<PlaylistKind>(kind));
}

void PlaylistEditorModel::setFormat(int format)
{
    assign(m_format, clampedEnum<PlaylistFormat>(format));
}

void PlaylistEditorModel::setName(const QString &text)
{
    assign(m_name, text);
}

void PlaylistEditorModel::setServer(const QString &text)
{
    assign(m_server, text);
}

void PlaylistEditorModel::setUsername(const QString &text)
{
    assign(m_username, text);
}

void PlaylistEditorModel::setPassword(const QString &text)
{
    assign(m_password, text);
}

void PlaylistEditorModel::setListAddress(const QString &text)
{
    assign(m_listAddress, text);
}

bool PlaylistEditorModel::canSave() const
{
    if (text::trimmed(m_name).isEmpty())
        return false;
    switch (m_kind) {
    case PlaylistKind::xtream:
        // The password counts as typed: blanks are a password too.
        return !text::trimmed(m_server).isEmpty() && !text::trimmed(m_username).isEmpty() &&
               !m_password.isEmpty();
    case PlaylistKind::remoteUrl:
        return hasAddress(m_listAddress);
    case PlaylistKind::localFile:
        // A local file can be saved with a newly picked path or, when editing, with the stored
        // copy's name.
        return m_pickedPath || (m_existing && m_existing->localFileName);
    }
    // This is reached only for a kind outside the enum.
    return false;
}

QString PlaylistEditorModel::addressHint() const
{
    // No hint is given for other kinds, for a blank address, or for an address that is already
    // accepted.
    if (m_kind != PlaylistKind::remoteUrl || text::trimmed(m_listAddress).isEmpty() ||
        hasAddress(m_listAddress))
        return QString();
    return localized::tr(u"Escribe la dirección completa, empezando por http:// o https://.");
}

bool PlaylistEditorModel::showXtreamTip() const
{
    // The tip appears when a remote address carries credentials that convertToXtream() can take
    // over.
    return m_kind == PlaylistKind::remoteUrl &&
           playlist_utils::xtreamCredentialsIn(m_listAddress).has_value();
}

QVariantList PlaylistEditorModel::formats() const
{
    const auto entry = [](PlaylistFormat format, const QString &label) {
        return QVariantMap{{QStringLiteral("value"), int(format)}, {QStringLiteral("label"), label}};
    };
    // The names of the formats themselves are not translated.
    return {entry(PlaylistFormat::auto_, localized::tr(u"Detectar automáticamente")),
            entry(PlaylistFormat::m3u, QStringLiteral("M3U / M3U8")),
            entry(PlaylistFormat::json, QStringLiteral("JSON")),
            entry(PlaylistFormat::enigma2, localized::tr(u"Enigma2 (bouquet)"))};
}

void PlaylistEditorModel::begin(const QString &playlistId)
{
    // A new generation makes every coroutine started for an earlier opening drop its result.
    ++m_generation;
    m_shown = true;
    m_existing.reset();
    // Without a controller or an id, the form opens for a new playlist.
    if (AppController *controller = services() ? services()->controller() : nullptr;
        controller && !playlistId.isEmpty())
        m_existing = controller->data().playlistWithId(playlistId);

    m_kind = m_existing ? m_existing->kind : PlaylistKind::xtream;
    m_format = m_existing ? m_existing->format : PlaylistFormat::auto_;
    m_name = m_existing ? m_existing->name : QString();
    m_server = m_existing ? m_existing->serverURL : QString();
    m_username = m_existing ? m_existing->username : QString();
    // The password is not taken from the playlist; for a stored playlist, loadPassword fills it in
    // later.
    m_password.clear();
    m_listAddress = m_existing ? m_existing->sourceURLString : QString();
    m_pickedPath.reset();
    m_shownFileName = m_existing ? m_existing->localFileName : std::nullopt;
    m_testing = false;
    m_saving = false;
    m_report.reset();
    // This snapshot of the fields just set is taken before the password arrives; loadPassword adds
    // the password to it afterwards.
    m_opened = values();
    Q_EMIT formChanged();
    Q_EMIT stateChanged();

    if (m_existing)
        (void)loadPassword(*m_existing, m_generation);
}

void PlaylistEditorModel::dismiss()
{
    // Only the first dismissal bumps the generation; repeated calls do nothing.
    if (!m_shown)
        return;
    m_shown = false;
    ++m_generation;
}

QCoro::Task<> PlaylistEditorModel::loadPassword(Playlist playlist, quint64 generation)
{
    QPointer<PlaylistEditorModel> self(this);
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        co_return;
    auto asking = controller->data().password(std::move(playlist));
    const QString password = co_await std::move(asking);
    if (!self || !stillShown(generation))
        co_return;
    // The stored password is what the form opened with, not something typed.
    m_opened.password = password;
    // Going through setPassword emits formChanged and stateChanged only when the value differs.
    setPassword(password);
}

void PlaylistEditorModel::chooseFile()
{
    // The call is ignored when the dialog is not shown or no picker is available.
    if (m_shown && services() && services()->filePicker())
        (void)runPick(m_generation);
}

QCoro::Task<> PlaylistEditorModel::runPick(quint64 generation)
{
    QPointer<PlaylistEditorModel> self(this);
    auto picking = services()->filePicker()->pickFile();
    const std::optional<QString> path = co_await std::move(picking);
    // A cancelled pick, which returns no path, leaves the form as it was.
    if (!self || !stillShown(generation) || !path)
        co_return;
    m_pickedPath = *path;
    m_shownFileName = QFileInfo(*path).fileName();
    // The name is filled from the file's stem only when it is blank; for example "Lista.m3u" gives
    // "Lista".
    if (text::trimmed(m_name).isEmpty())
        m_name = local_copy::stemOf(*m_shownFileName);
    Q_EMIT formChanged();
    Q_EMIT stateChanged();
}

void PlaylistEditorModel::convertToXtream()
{
    const auto login = playlist_utils::xtreamCredentialsIn(m_listAddress);
    // Nothing happens unless the address holds credentials. The name and format are kept.
    if (!login)
        return;
    m_kind = PlaylistKind::xtream;
    m_server = login->server.toString();
    m_username = login->userName;
    // A stored address carries its password masked; the real one is the stored password, which
    // the form already holds.
    const auto address = Uri::parse(text::trimmed(m_listAddress));
    if (!(address && address_credentials::isMasked(*address)))
        m_password = login->password;
    // The old report described the other kind, so it is cleared.
    m_report.reset();
    Q_EMIT formChanged();
    Q_EMIT stateChanged();
}

// Only the fields of the current kind are copied, so the fields of other kinds stay at Playlist's
// defaults. The server is normalized when XtreamClient accepts it and is otherwise kept as typed,
// trimmed.
Playlist PlaylistEditorModel::draft(const QString &id, const std::optional<QString> &localName) const
{
    Playlist p;
    p.id = id;
    p.name = text::trimmed(m_name);
    p.kind = m_kind;
    p.format = m_format;
    if (m_kind == PlaylistKind::xtream) {
        const auto server = XtreamClient::normalizedServerUrl(m_server);
        p.serverURL = server ? server->toString() : text::trimmed(m_server);
        p.username = text::trimmed(m_username);
    }
    if (m_kind == PlaylistKind::remoteUrl)
        p.sourceURLString = text::trimmed(m_listAddress);
    if (m_kind == PlaylistKind::localFile)
        p.localFileName = localName;
    // A stored playlist keeps its creation time; a new one keeps whatever Playlist starts with.
    if (m_existing)
        p.createdAt = m_existing->createdAt;
    return p;
}

PlaylistEditorModel::Report PlaylistEditorModel::reportOf(const LoadedCatalog &catalog)
{
    const qsizetype total = catalog.content.totalItems();
    // A catalog with no items is a failed report, explained by its first warning when it has one.
    if (total == 0) {
        if (!catalog.warnings.isEmpty())
            return {false, error_text::parseWarningText(catalog.warnings.constFirst())};
        return {false, localized::tr(u"El archivo se leyó pero no se encontró ningún canal.")};
    }
    QStringList parts;
    parts.append(localized::tr(u"Formato detectado:") + u' ' +
                 error_text::playlistFormatShortTitle(catalog.format) + u'.');
    parts.append(localized::count(total, u"elemento.", u"elementos."));
    struct Words
    {
        MediaKind kind;
        QStringView one, several;
    };
    // Counts are listed in this fixed order and only for kinds that have items, joined by commas
    // into one sentence.
    const Words words[] = {
        {MediaKind::live, u"canal", u"canales"},
        {MediaKind::radio, u"emisora de radio", u"emisoras de radio"},
        {MediaKind::movie, u"película", u"películas"},
        {MediaKind::series, u"serie", u"series"},
    };
    QStringList counts;
    for (const Words &w : words) {
        if (const qsizetype n = catalog.content.items(w.kind).size(); n > 0)
            counts.append(localized::count(n, w.one, w.several));
    }
    if (!counts.isEmpty())
        parts.append(counts.join(QStringLiteral(", ")) + u'.');
    if (!catalog.warnings.isEmpty())
        parts.append(error_text::parseWarningText(catalog.warnings.constFirst()));
    // The report succeeds whenever at least one item was found, even when there are warnings.
    return {true, parts.join(u' ')};
}

void PlaylistEditorModel::setReport(std::optional<Report> report)
{
    // Equal reports emit nothing, so repeated clears do not notify.
    if (report == m_report)
        return;
    m_report = std::move(report);
    Q_EMIT stateChanged();
}

void PlaylistEditorModel::setTesting(bool testing)
{
    if (testing == m_testing)
        return;
    m_testing = testing;
    Q_EMIT stateChanged();
}

void PlaylistEditorModel::test()
{
    // The test does nothing when the dialog is closed, the form cannot be tested, or there is no
    // controller.
    if (!m_shown || !canTest() || !services() || !services()->controller())
        return;
    (void)runTest(m_generation);
}

QCoro::Task<PlaylistEditorModel::Report> PlaylistEditorModel::testReport()
{
    AppController &controller = *services()->controller();
    const QString userAgent = controller.settings().userAgent;
    const QString test = QStringLiteral("test");
    // Everything the steps below need is copied first: the model may be gone when they end.
    switch (m_kind) {
    case PlaylistKind::localFile: {
        if (m_pickedPath) {
            const PlaylistFormat format = m_format;
            PlaylistBytes text = co_await catalog_loader::readPickedFile(*m_pickedPath);
            co_return reportOf(catalog_loader::assembleFile(std::move(text), format));
        }
        if (!m_existing || !m_existing->localFileName)
            co_return Report{false, localized::tr(u"Elige primero un archivo.")};
        // Without a new pick, the test loads the stored copy through the controller's loader under
        // the id "test".
        auto loading = controller.loader().load(draft(test, m_existing->localFileName), QString(), userAgent);
        co_return reportOf(co_await std::move(loading));
    }
    case PlaylistKind::remoteUrl: {
        if (!hasAddress(m_listAddress))
            co_return Report{false, localized::tr(u"La dirección no es válida.")};
        // A stored address keeps its password masked: the stored password, which the form holds
        // when editing, completes it.
        auto loading = controller.loader().load(draft(test, std::nullopt), m_password, userAgent);
        co_return reportOf(co_await std::move(loading));
    }
    case PlaylistKind::xtream: {
        const XtreamClient client =
            controller.loader().xtreamClient(draft(test, std::nullopt), m_password, userAgent);
        // Taken before the wait: the controller is not looked at again after it.
        const Instant askedAt = controller.prefs().clock().now();
        const XtreamAccountInfo info = co_await client.accountInfo();
        // An expired account is a failed test even though the server answered.
        if (std::optional<QString> expired = error_text::expiredText(info, askedAt))
            co_return Report{false, std::move(*expired)};
        co_return Report{true, error_text::connectionTestText(info)};
    }
    }
    // This is reached only for a kind outside the enum, and it gives a default Report.
    co_return Report{};
}

QCoro::Task<> PlaylistEditorModel::runTest(quint64 generation)
{
    QPointer<PlaylistEditorModel> self(this);
    setTesting(true);
    // The previous report is cleared before the test starts.
    setReport(std::nullopt);
    Report report;
    try {
        auto testing = testReport();
        // Any std::exception from the test becomes a failed report with its error text.
        report = co_await std::move(testing);
    } catch (const std::exception &e) {
        report = {false, error_text::errorText(e)};
    }
    if (!self)
        co_return;
    // After a dismissal the result is dropped, but finished is still emitted.
    if (stillShown(generation)) {
        setReport(report);
        setTesting(false);
    }
    Q_EMIT finished();
}

void PlaylistEditorModel::save()
{
    // A second save while one is running is ignored through m_saving.
    if (!m_shown || m_saving || !canSave() || !services() || !services()->controller())
        return;
    (void)runSave(m_generation);
}

QCoro::Task<> PlaylistEditorModel::runSave(quint64 generation)
{
    QPointer<PlaylistEditorModel> self(this);
    // The controller is kept as a QPointer because it is used after waits and is checked before
    // each use.
    QPointer<AppController> controller = services()->controller();
    m_saving = true;
    // An edited playlist keeps its id and a new one gets a fresh UUID, which also names the local
    // copy.
    const QString id = m_existing ? m_existing->id : uuid::newUuid();
    std::optional<QString> localName = m_existing ? m_existing->localFileName : std::nullopt;

    std::optional<local_copy::PendingCopy> copy;
    // A copy is made only for a newly picked file; otherwise localName stays the stored name.
    if (m_kind == PlaylistKind::localFile && m_pickedPath && m_shownFileName) {
        // For example, a file named "lista" with no extension gives the id followed by ".txt".
        const QString copyName = id + u'.' + local_copy::extensionOf(*m_shownFileName);
        try {
            auto copying = local_copy::prepare(*m_pickedPath, services()->dataFolder(), copyName);
            copy = co_await std::move(copying);
        } catch (const std::exception &e) {
            // Nothing is stored and the dialog stays open with the reason.
            if (self && stillShown(generation)) {
                m_saving = false;
                setReport(Report{false, error_text::errorText(e)});
            }
            // finished is emitted whenever the model still exists, even after a dismissal.
            if (self)
                Q_EMIT finished();
            co_return;
        }
        localName = copyName;
    }
    // Dismissed during the copy: nothing is stored, and the copy goes (with `copy`), leaving a
    // stored file of the same name as it was.
    if (!self || !stillShown(generation) || !controller) {
        if (self) {
            m_saving = false;
            Q_EMIT finished();
        }
        co_return;
    }
    // The rename happens only once the dialog is known to be still open.
    if (copy) {
        try {
            copy->commit();
        } catch (const std::exception &e) {
            // A failed rename stops the save, and the pending copy is deleted when `copy` goes out
            // of scope.
            m_saving = false;
            setReport(Report{false, error_text::errorText(e)});
            Q_EMIT finished();
            co_return;
        }
    }

    const Playlist candidate = draft(id, localName);
    // Only xtream playlists pass a password to the store; other kinds pass an empty one.
    const QString password = m_kind == PlaylistKind::xtream ? m_password : QString();
    const bool adding = !m_existing;
    // The dialog stays open until the playlist and its password are stored: when the secure store
    // cannot take the password, nothing is stored and everything typed is still there.
    std::optional<QString> failure;
    try {
        auto storing = adding ? controller->storeNewPlaylist(candidate, password)
                              : controller->storeChangedPlaylist(candidate, password);
        co_await std::move(storing);
    } catch (const std::exception &e) {
        failure = error_text::errorText(e);
    }
    // If the model is gone, the outcome of the store is not reported.
    if (!self)
        co_return;
    m_saving = false;
    if (failure) {
        // A failure after a dismissal cannot be shown in the dialog, so it goes out through
        // saveFailed.
        if (stillShown(generation))
            setReport(Report{false, *failure});
        else
            Q_EMIT saveFailed(*failure);
        Q_EMIT finished();
        co_return;
    }
    if (stillShown(generation)) {
        // dismiss() bumps the generation before the refresh wait, so nothing that is still pending
        // writes into the form.
        dismiss();
        Q_EMIT closeRequested();
    }
    // The load runs on in the controller, whose error reports a failure.
    if (controller) {
        // The refresh uses the stored id, and finished is emitted only after the refresh ends.
        auto loading = controller->refresh(candidate.id, true);
        co_await std::move(loading);
    }
    if (self)
        Q_EMIT finished();
}
