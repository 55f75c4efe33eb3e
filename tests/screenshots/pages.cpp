#include "pages.h"

#include "player_pages.h"
#include "scene.h"

#include "core/data/user_data.h"
#include "state/app_controller.h"

#include "support/run_task.h"

#include <QQuickItem>

#include <algorithm>
#include <cmath>
#include "title_pages.h"

namespace screenshots {

using namespace Qt::StringLiterals;

namespace {

// --- The playlist editor -------------------------------------------------------------------

QObject *editorDialog(Scene &scene)
{
    return scene.shell() ? scene.shell()->property("editor").value<QObject *>() : nullptr;
}

QObject *editorModel(Scene &scene)
{
    QObject *dialog = editorDialog(scene);
    return dialog ? dialog->property("editor").value<QObject *>() : nullptr;
}

// Opens the editor for a new playlist (empty id) or a stored one.
void openEditor(Scene &scene, const QString &playlistId)
{
    if (QObject *dialog = editorDialog(scene))
        QMetaObject::invokeMethod(dialog, "openFor", Q_ARG(QVariant, playlistId));
}

void fill(Scene &scene, const QVariantMap &fields)
{
    QObject *model = editorModel(scene);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        model->setProperty(it.key().toUtf8().constData(), it.value());
}

void runTest(Scene &scene)
{
    QMetaObject::invokeMethod(editorModel(scene), "test");
}

// The editor is open, with its stored password when editing, and with a finished report when
// `report` is asked for.
QString editorPending(Scene &scene, bool report)
{
    QObject *dialog = editorDialog(scene);
    QObject *model = editorModel(scene);
    if (!dialog || !model || !dialog->property("opened").toBool())
        return u"the editor is not open"_s;
    if (model->property("editing").toBool() && model->property("kind").toInt() == int(PlaylistKind::xtream) &&
        model->property("password").toString().isEmpty())
        return u"the stored password has not arrived"_s;
    if (report && (model->property("testing").toBool() || !model->property("hasReport").toBool()))
        return u"the connection test is running"_s;
    return {};
}

// --- The settings page -----------------------------------------------------------------------

// The SettingsPage shown in the section.
QQuickItem *settingsPage(Scene &scene)
{
    for (QQuickItem *item = scene.findItem(u"settings"_s); item; item = item->parentItem()) {
        if (item->property("pinPrompt").isValid())
            return item;
    }
    return nullptr;
}

QObject *settingsPart(Scene &scene, const char *name)
{
    QQuickItem *page = settingsPage(scene);
    return page ? page->property(name).value<QObject *>() : nullptr;
}

// Scrolls the page so that its group at `index` (in the page's order) stands at the top; the
// groups take their place once the window has its size, so this runs while the page settles.
QString scrolledToGroup(Scene &scene, int index)
{
    QQuickItem *flick = scene.findItem(u"settings"_s);
    QQuickItem *content = flick ? flick->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content || content->childItems().isEmpty())
        return u"the settings page is not shown"_s;
    const QList<QQuickItem *> groups = content->childItems().constFirst()->childItems();
    if (groups.size() <= index)
        return u"the settings page lacks its groups"_s;
    const qreal room = flick->property("contentHeight").toReal() - flick->height();
    const qreal wanted = std::clamp(groups.at(index)->y() + content->childItems().constFirst()->y() - 12, 0.0,
                                    std::max(0.0, room));
    if (std::abs(flick->property("contentY").toReal() - wanted) > 0.5) {
        flick->setProperty("contentY", wanted);
        return u"the settings page is scrolling"_s;
    }
    return {};
}

QString settingsPending(Scene &scene)
{
    QObject *cache = settingsPart(scene, "cache");
    if (!cache)
        return u"the settings page is not shown"_s;
    if (!cache->property("measured").toBool())
        return u"the storage usage is not measured"_s;
    return {};
}

// Parental control with the demo's PIN, open for the run unless `locked`; or without a PIN.
void withPin(Scene &scene, bool pin, bool locked = false, bool lockSystem = false)
{
    AppController &c = scene.controller();
    const bool stored = c.data().hasParentalPin();
    if (pin && !stored)
        test_support::runTask(c.setParentalPin(u"2468"_s));
    else if (!pin && stored)
        test_support::runTask(c.removeParentalPin());
    AppSettings settings = c.settings();
    settings.parental.lockSystem = lockSystem;
    if (settings != c.settings())
        c.updateSettings(settings);
    if (pin)
        c.setParentalUnlocked(!locked);
}

QString dialogPending(QObject *dialog)
{
    return dialog && dialog->property("opened").toBool() ? QString() : u"the dialog is not open"_s;
}

} // namespace

// A new screen gets its line here; `prepare` takes the program from the section to the screen
// (see Scene for what it offers) and `pending` names what the screen still waits for.
QList<Page> pages()
{
    const QList<Page> shell = {
        {.name = u"shell-home"_s, .section = AppSection::home},
        {.name = u"shell-live"_s, .section = AppSection::live},
        {.name = u"shell-live-m3u"_s, .section = AppSection::live, .playlist = DemoPlaylist::m3u},
        {.name = u"shell-movies"_s, .section = AppSection::movies},
        {.name = u"shell-series"_s, .section = AppSection::series},
        {.name = u"shell-favorites"_s, .section = AppSection::favorites},

        {.name = u"playlists"_s, .section = AppSection::playlists},
        // The account being edited, tested: a green report.
        {.name = u"editor-xtream"_s,
         .section = AppSection::playlists,
         .prepare =
             [](Scene &scene) {
                 openEditor(scene, scene.demo().playlistId(DemoPlaylist::xtream));
             },
         .pending =
             [](Scene &scene) {
                 QObject *model = editorModel(scene);
                 if (QString wait = editorPending(scene, false); !wait.isEmpty())
                     return wait;
                 if (!model->property("hasReport").toBool() && !model->property("testing").toBool())
                     runTest(scene);
                 return editorPending(scene, true);
             },
         .reopenPerLook = true},
        // A new list address that carries an account: the tip, and the address's failed test (an
        // orange report).
        {.name = u"editor-url"_s,
         .section = AppSection::playlists,
         .prepare =
             [](Scene &scene) {
                 openEditor(scene, {});
                 fill(scene, {{u"kind"_s, int(PlaylistKind::remoteUrl)},
                              {u"name"_s, u"Lista del proveedor"_s},
                              {u"listAddress"_s, scene.demo().panel().serverUrl() +
                                                     u"/get.php?username=ana&password=secreta&type=m3u_plus"_s}});
                 runTest(scene);
             },
         .pending = [](Scene &scene) { return editorPending(scene, true); },
         .reopenPerLook = true},
        // A list address without "http://": why it cannot be tested or saved.
        {.name = u"editor-url-no-scheme"_s,
         .section = AppSection::playlists,
         .prepare =
             [](Scene &scene) {
                 openEditor(scene, {});
                 fill(scene, {{u"kind"_s, int(PlaylistKind::remoteUrl)},
                              {u"name"_s, u"Lista"_s},
                              {u"listAddress"_s, u"servidor.ejemplo:8080/lista.m3u"_s}});
             },
         .pending = [](Scene &scene) { return editorPending(scene, false); },
         .reopenPerLook = true},
        // The stored channel list, tested: its copy in the data folder is read.
        {.name = u"editor-file"_s,
         .section = AppSection::playlists,
         .playlist = DemoPlaylist::m3u,
         .prepare =
             [](Scene &scene) {
                 openEditor(scene, scene.demo().playlistId(DemoPlaylist::m3u));
                 runTest(scene);
             },
         .pending = [](Scene &scene) { return editorPending(scene, true); },
         .reopenPerLook = true},
        {.name = u"settings"_s,
         .section = AppSection::settings,
         .prepare = [](Scene &scene) { withPin(scene, false); },
         .pending = [](Scene &scene) { return settingsPending(scene); }},
        // The parental group with a PIN stored, open for the run.
        {.name = u"settings-parental"_s,
         .section = AppSection::settings,
         .prepare = [](Scene &scene) { withPin(scene, true); },
         .pending =
             [](Scene &scene) {
                 if (QString wait = settingsPending(scene); !wait.isEmpty())
                     return wait;
                 return scrolledToGroup(scene, 1);
             }},
        // The data, cache and about groups.
        {.name = u"settings-cache"_s,
         .section = AppSection::settings,
         .prepare = [](Scene &scene) { withPin(scene, false); },
         .pending =
             [](Scene &scene) {
                 if (QString wait = settingsPending(scene); !wait.isEmpty())
                     return wait;
                 return scrolledToGroup(scene, 3);
             }},
        // The end of the page: the cache and about groups.
        {.name = u"settings-about"_s,
         .section = AppSection::settings,
         .prepare = [](Scene &scene) { withPin(scene, false); },
         .pending =
             [](Scene &scene) {
                 if (QString wait = settingsPending(scene); !wait.isEmpty())
                     return wait;
                 return scrolledToGroup(scene, 5);
             }},
        {.name = u"pin-setup"_s,
         .section = AppSection::settings,
         .prepare =
             [](Scene &scene) {
                 withPin(scene, false);
                 QObject *dialog = settingsPart(scene, "pinSetup");
                 QMetaObject::invokeMethod(dialog, "show", Q_ARG(QVariant, QVariant()));
                 QObject *setup = dialog->property("setup").value<QObject *>();
                 setup->setProperty("pin", u"2468"_s);
                 setup->setProperty("repeat", u"24"_s);
             },
         .pending = [](Scene &scene) { return dialogPending(settingsPart(scene, "pinSetup")); }},
        // A window lower than its own minimum, as a small screen holds it: the setup's texts and
        // fields scroll between its title and buttons.
        {.name = u"pin-setup-short"_s,
         .section = AppSection::settings,
         .prepare =
             [](Scene &scene) {
                 withPin(scene, false);
                 QObject *dialog = settingsPart(scene, "pinSetup");
                 QMetaObject::invokeMethod(dialog, "show", Q_ARG(QVariant, QVariant()));
                 QObject *setup = dialog->property("setup").value<QObject *>();
                 setup->setProperty("pin", u"2468"_s);
             },
         .pending = [](Scene &scene) { return dialogPending(settingsPart(scene, "pinSetup")); },
         .height = 300},
        // The system lock in front of the settings, after a wrong PIN.
        {.name = u"pin-prompt"_s,
         .section = AppSection::live,
         .prepare =
             [](Scene &scene) {
                 withPin(scene, true, true, true);
                 QMetaObject::invokeMethod(scene.shell(), "goSystem",
                                           Q_ARG(QVariant, int(AppSection::settings)));
                 QObject *dialog = scene.shell()->property("systemPin").value<QObject *>();
                 QObject *prompt = dialog->property("prompt").value<QObject *>();
                 prompt->setProperty("pin", u"1111"_s);
                 QMetaObject::invokeMethod(prompt, "check");
             },
         .pending =
             [](Scene &scene) {
                 QObject *dialog = scene.shell()->property("systemPin").value<QObject *>();
                 if (QString wait = dialogPending(dialog); !wait.isEmpty())
                     return wait;
                 QObject *prompt = dialog->property("prompt").value<QObject *>();
                 return prompt->property("error").toString().isEmpty() ? u"the PIN is being checked"_s
                                                                       : QString();
             },
         .reopenPerLook = true,
         .finish = [](Scene &scene) { withPin(scene, false); }},
        {.name = u"blocked-categories"_s,
         .section = AppSection::settings,
         .prepare =
             [](Scene &scene) {
                 withPin(scene, true);
                 QObject *dialog = settingsPart(scene, "blockedCategories");
                 QMetaObject::invokeMethod(dialog, "show");
                 QObject *categories = dialog->property("categories").value<QObject *>();
                 categories->setProperty("kind", int(MediaKind::movie));
                 // The first two categories blocked, as a parent would.
                 AppController &c = scene.controller();
                 AppSettings settings = c.settings();
                 const QList<MediaCategory> movies =
                     c.currentContent() ? c.currentContent()->categories(MediaKind::movie) : QList<MediaCategory>();
                 for (qsizetype i = 0; i < std::min<qsizetype>(2, movies.size()); ++i)
                     settings.parental.blockedCategoryIds.insert(movies.at(i).id);
                 c.updateSettings(settings);
             },
         .pending = [](Scene &scene) { return dialogPending(settingsPart(scene, "blockedCategories")); },
         .finish =
             [](Scene &scene) {
                 AppSettings settings = scene.controller().settings();
                 settings.parental.blockedCategoryIds.clear();
                 scene.controller().updateSettings(settings);
                 withPin(scene, false);
             }},
    };
    // The pages without a catalogue change the demo's playlists: they come last.
    return shell + playerPages() + titlePages() + homePages() + catalogPages() + homeStatePages();
}

QString quickPage()
{
    return u"shell-movies"_s;
}

} // namespace screenshots
