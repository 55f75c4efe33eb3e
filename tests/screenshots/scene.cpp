/*
 * Runs the real program for the screenshot tests and drives it into the state each page needs.
 * open() stores the demo data, wires the services the way start-up does (secrets in memory), loads
 * the QML root and waits until the demo account and its favourites are loaded. Each shot then goes
 * through show(), apply() and settle() before grab(). settle() polls pending() while the event
 * loop runs, and it compares render-thread frame times (m_lastFrame) against m_clock. show() and
 * apply() only change state; they do not wait for it.
 */
#include "scene.h"

#include "demo_data.h"

#include "app/startup.h"
#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/secret_store.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "data/app_data_directory.h"
#include "data/download_manager.h"
#include "data/image_loader.h"
#include "state/app_controller.h"
#include "state/epg_store.h"
#include "state/update_checker.h"
#include "ui/app/app_services.h"
#include "ui/app/ui_engine.h"
#include "ui/theme/theme.h"

#include "support/run_task.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QCursor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>

#include <stdexcept>

namespace screenshots {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// How long the window has to draw nothing before it counts as still: longer than the gap
// between two frames of any running animation.
constexpr qint64 kQuietMs = 250;

// English maps to "en"; every other language maps to "es".
QString languageCode(AppLanguage language)
{
    return language == AppLanguage::english ? u"en"_s : u"es"_s;
}

std::string text(const QString &s)
{
    return s.toStdString();
}

} // namespace

// The height is not part of the name, so two looks that differ only in height write to the same
// file. Example: page "downloads", dark, English, 700 wide gives "downloads-dark-en-700.png".
QString Look::fileName(const Page &page) const
{
    return page.name + (dark ? u"-dark-"_s : u"-light-"_s) + languageCode(language) + u'-' +
           QString::number(width) + u".png"_s;
}

// The order is Spanish before English, dark before light, and widest first. The full run gives 2 ×
// 2 × 3 = 12 looks; the quick run gives 3, all light Spanish at 1280, 700 and 550.
QList<Look> looks(bool quick)
{
    QList<Look> all;
    for (const AppLanguage language : {AppLanguage::spanish, AppLanguage::english}) {
        for (const bool dark : {true, false}) {
            for (const int width : {1280, 700, 550}) {
                if (!quick || (!dark && language == AppLanguage::spanish))
                    all.append(Look{.dark = dark, .language = language, .width = width});
            }
        }
    }
    return all;
}

// The clock starts here because both settle() and the frameSwapped handler measure time in its
// milliseconds.
Scene::Scene(DemoData &demo)
    : m_demo(demo)
    , m_secrets(std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>()))
{
    m_clock.start();
}

Scene::~Scene()
{
    // The services' pending writes land before the folder goes.
    if (m_controller)
        test_support::runTask(m_controller->data().flush(), 10s);
}

void Scene::open(DeploymentConfig config)
{
    // The data folder where the program keeps it (inside the temporary home), with the demo's
    // playlists stored in it before the program starts.
    const QString folder = test_support::runTask(app_data_directory::appDataDirectory());
    // The demo is stored with the same secret store that openUserData below hands to UserData, so
    // any secrets the playlists keep can be read back by the program.
    test_support::runTask(m_demo.store(folder, m_secrets));

    // Start-up as the program runs it, except for the secure store.
    startup::Environment environment = startup::Environment::program();
    environment.openUserData = [secrets = m_secrets](QString dataFolder) {
        return UserData::open(std::make_shared<DirectoryJsonFiles>(dataFolder), secrets);
    };
    // Start-up does the wiring and may do slow work before it returns, which is why this wait
    // allows 60 seconds.
    m_controller = test_support::runTask(startup::wire(std::move(config), std::move(environment)), 60s);

    // The root as the program loads it.
    UiServices::Inputs inputs;
    inputs.controller = m_controller.get();
    inputs.guide = &EpgStore::shared();
    inputs.images = &ImageLoader::shared();
    inputs.downloads = &DownloadManager::shared();
    inputs.updates = &UpdateChecker::shared();
    inputs.buildNumber = QStringLiteral(PALIMOR_BUILD_NUMBER);
    inputs.version = QStringLiteral(PALIMOR_VERSION);
    inputs.dataFolder = folder;
    m_services = std::make_unique<AppServices>(inputs);
    ui_engine::prepare(m_engine, *m_services);
    m_engine.load(QUrl(u"qrc:/qt/qml/Palimor/Ui/app/PalimorApp.qml"_s));
    if (m_engine.rootObjects().isEmpty())
        throw std::runtime_error("the application root did not load");
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
    if (!m_window)
        throw std::runtime_error("the application root is not a window");
    // frameSwapped is emitted on the render thread, and DirectConnection runs the lambda there.
    // That is why m_lastFrame is atomic: the GUI thread reads it in settle().
    QObject::connect(
        m_window, &QQuickWindow::frameSwapped, m_window, [this] { m_lastFrame = m_clock.elapsed(); },
        Qt::DirectConnection);
    m_window->setPosition(0, 0);
    // The pointer away from the window: no card shows its hover colour.
    if (QScreen *screen = m_window->screen())
        QCursor::setPos(screen, screen->geometry().bottomRight());

    // The shell starts the controller, which loads the account (the first playlist) from the
    // panel. The favourites are marked on the loaded catalogue, as a user marks them.
    const QString account = m_demo.playlistId(DemoPlaylist::xtream);
    // The account counts as loaded only when it is in the contents and no load is still running. A
    // present but still-loading catalogue would otherwise pass.
    const bool loaded = test_support::waitUntil(
        [&] { return m_controller->contents().contains(account) && !m_controller->isLoading(); }, 60s);
    if (!loaded)
        throw std::runtime_error(m_controller->error()
                                     ? "the demo account did not load: " + text(*m_controller->error())
                                     : "the demo account did not load in time");
    // The pictures reach the program the way the screens ask for them, through its artwork loader.
    std::optional<Uri> picture;
    // The first film with a logo is chosen. If no film has one, picture stays empty and the check
    // below throws.
    for (const MediaItem &item : m_controller->contents().value(account).items(MediaKind::movie)) {
        if ((picture = item.logo()))
            break;
    }
    const std::optional<QByteArray> bytes =
        picture ? test_support::runTask(ImageLoader::shared().bytes(picture->toString()), 20s) : std::nullopt;
    // The image must both arrive and decode. A reply that does not decode as an image fails in the
    // same way as no reply.
    if (!bytes || QImage::fromData(*bytes).isNull())
        throw std::runtime_error("the demo's pictures do not reach the artwork loader");

    const int marked = m_demo.markFavourites(*m_controller);
    const bool listed =
        test_support::waitUntil([&] { return m_controller->libraries().favorites.size() == marked; }, 10s);
    // Zero marked favourites is a failure even though the count would then trivially match.
    if (marked == 0 || !listed)
        throw std::runtime_error("the demo favourites were not listed");
}

// Steps run in order: popups close, the stack is popped back to the shell, the playlist and
// section are set, and finally prepare runs on that state.
void Scene::show(const Page &page)
{
    // The dialogs of the page before.
    visitItems(m_window->contentItem(), [](QQuickItem *item) {
        for (QObject *child : item->children()) {
            if (child->inherits("QQuickPopup") && child->property("opened").toBool())
                QMetaObject::invokeMethod(child, "close");
        }
    });
    // This allows up to 50 rounds of event processing of up to 10 ms each, so the closes and their
    // transitions are handled before the stack is read.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QObject *stack = m_window->property("stack").value<QObject *>();
    // Pages are popped through the window's back() until depth is 1. The limit of 20 tries keeps a
    // back() that never lowers the depth from looping forever. If there is no stack, the loop does
    // nothing.
    for (int i = 0; stack && stack->property("depth").toInt() > 1 && i < 20; ++i) {
        QVariant taken;
        QMetaObject::invokeMethod(m_window, "back", Q_RETURN_ARG(QVariant, taken));
    }
    // Only catalogue pages switch the playlist. Other pages keep whatever playlist is selected.
    if (page.catalogue)
        m_controller->selectPlaylist(m_demo.playlistId(page.playlist));
    m_controller->setSection(page.section);
    if (page.prepare)
        page.prepare(*this);
}

void Scene::apply(const Look &look)
{
    AppSettings settings = m_controller->settings();
    settings.language = look.language;
    settings.appearance = look.dark ? AppearanceMode::dark : AppearanceMode::light;
    // Settings are updated only when the language or appearance actually differs, so repeating the
    // same look does not send an update.
    if (settings != m_controller->settings())
        m_controller->updateSettings(settings);
    if (m_window->width() != look.width || m_window->height() != look.height)
        m_window->resize(look.width, look.height);
}

// Checks run from the controller out to the screen, and the first unmet one is returned, so the
// text names the earliest stage not yet reached. The page's own pending runs last, only after all
// shared conditions hold.
QString Scene::pending(const Page &page, const Look &look)
{
    AppController &c = *m_controller;
    if (page.catalogue) {
        if (c.selectedPlaylistId() != m_demo.playlistId(page.playlist))
            return u"the page's playlist is not selected"_s;
        if (c.isLoading())
            return u"the catalogue is loading"_s;
        if (c.error())
            return u"the catalogue did not load: "_s + *c.error();
        if (!c.currentContent())
            return u"there is no catalogue"_s;
    }
    if (c.section() != page.section)
        return u"the controller shows another section"_s;
    // The shell's model section is compared as an int with the controller's section. A missing
    // shell or model counts as a mismatch.
    const QObject *model = shell() ? shell()->property("model").value<QObject *>() : nullptr;
    if (!model || model->property("section").toInt() != int(page.section))
        return u"the shell shows another section"_s;
    if (Localized::current() != look.language)
        return u"the language is not applied"_s;
    const Theme &theme = Theme::shared();
    // The theme counts as settled only when its mode matches the look and its current background
    // has reached the target background. While the two differ, the colours are still fading.
    if (theme.dark() != look.dark || theme.background() != theme.target().background)
        return u"the theme is fading"_s;
    // The screens read their colours from the same theme the settings change.
    if (m_window->color() != theme.target().background)
        return u"the window does not show the theme's background"_s;
    // The content item's width is checked as well as the window's, because the window can report
    // its new size before the content has been laid out to it.
    if (m_window->width() != look.width || m_window->height() != look.height ||
        int(m_window->contentItem()->width()) != look.width)
        return u"the window is being resized"_s;
    // The grid check applies only when a visible catalogGrid exists. Its count must equal the
    // controller's visible items, which catches a grid still filling in.
    if (const QQuickItem *grid = findItem(u"catalogGrid"_s)) {
        const qsizetype shown = grid->property("count").toLongLong();
        if (shown != c.visible().items.size())
            return u"the grid shows "_s + QString::number(shown) + u" of "_s +
                   QString::number(c.visible().items.size()) + u" items"_s;
    }
    if (const int loading = loadingCount())
        return QString::number(loading) + u" pictures are loading"_s;
    if (page.pending)
        return page.pending(*this);
    return {};
}

// heldSince marks when pending() first came back empty after its last non-empty result; -1 means
// it is not currently empty. Each pass runs events for up to 10 ms and then sleeps 2 ms.
QString Scene::settle(const Page &page, const Look &look, std::chrono::milliseconds limit)
{
    QElapsedTimer waited;
    waited.start();
    qint64 heldSince = -1;
    QString reason;
    while (waited.elapsed() < limit.count()) {
        reason = pending(page, look);
        const qint64 now = m_clock.elapsed();
        if (!reason.isEmpty()) {
            // Any reason resets the hold, so the quiet time always counts from an unbroken stretch
            // with nothing pending.
            heldSince = -1;
        } else {
            if (heldSince < 0)
                heldSince = now;
            // For normal pages, the quiet time starts from whichever came later, the hold or the
            // last frame. Example: pending empty from 1000 ms and a frame at 1100 ms means it
            // returns at 1350 ms or later. Animated pages skip the frame test and only need the
            // hold to last kQuietMs.
            if (now - (page.animated ? heldSince : std::max(heldSince, m_lastFrame.load())) >= kQuietMs)
                return {};
            // This reason is overwritten on the next pass. It survives only when the limit runs
            // out while the page is settled but still drawing.
            reason = u"the window keeps drawing (an animation does not end)"_s;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return reason;
}

QImage Scene::grab() const
{
    return m_window->grabWindow();
}

QObject *Scene::shell() const
{
    return m_window->property("shell").value<QObject *>();
}

// The search walks the whole tree first-to-last before any sibling's subtree is finished, so
// "first" means first in that pre-order walk. It keeps visiting after a match but never replaces
// the first one.
QQuickItem *Scene::findItem(const QString &objectName) const
{
    QQuickItem *found = nullptr;
    visitItems(m_window->contentItem(), [&](QQuickItem *item) {
        if (!found && item->objectName() == objectName && item->isVisible())
            found = item;
    });
    return found;
}

int Scene::loadingCount() const
{
    // Image, AnimatedImage and BorderImage share their base; a Loader loading asynchronously
    // has the same status value.
    constexpr int loadingStatus = 2;
    int loading = 0;
    // Invisible items are counted too, so a hidden image that is still loading holds settle()
    // back.
    visitItems(m_window->contentItem(), [&](QQuickItem *item) {
        if ((item->inherits("QQuickImageBase") || item->inherits("QQuickLoader")) &&
            item->property("status").toInt() == loadingStatus)
            ++loading;
    });
    return loading;
}

} // namespace screenshots
