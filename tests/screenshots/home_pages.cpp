// The home page: with each demo playlist, with search results and without any, while a playlist
// is still being read, and before any playlist exists.
#include "pages.h"
#include "scene.h"

#include "core/data/user_data.h"
#include "core/models/playlist.h"
#include "state/app_controller.h"

#include "support/http_test_server.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QPointer>
#include <QQuickItem>

#include <algorithm>


namespace screenshots {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Stores the playlist and loads it, as the playlist editor does.
QCoro::Task<> addAndLoad(AppController &controller, Playlist playlist)
{
    QPointer<AppController> alive(&controller);
    auto storing = controller.storeNewPlaylist(playlist, QString());
    co_await std::move(storing);
    if (!alive)
        co_return;
    auto loading = controller.refresh(playlist.id, true);
    co_await std::move(loading);
}

QString shown(Scene &scene, const QString &objectName)
{
    const QQuickItem *item = scene.findItem(objectName);
    return item ? QString() : objectName + u" is not shown"_s;
}

// A word of a film's name in the account, so that the search finds it and a few more.
QString searchWord(Scene &scene)
{
    const PlaylistContent *content = scene.controller().currentContent();
    if (!content)
        return u"la"_s;
    for (const MediaItem &item : content->items(MediaKind::movie)) {
        for (const QString &word : item.name().split(u' ', Qt::SkipEmptyParts)) {
            if (word.size() >= 4 && word.front().isLetter())
                return word.toLower();
        }
    }
    return u"la"_s;
}

std::function<void(Scene &)> searchFor(std::function<QString(Scene &)> query)
{
    return [query](Scene &scene) { scene.controller().setSearch(query(scene)); };
}

QString searchApplied(Scene &scene, const QString &results)
{
    AppController &c = scene.controller();
    if (c.searchInput().isEmpty() || c.searchApplied() != c.searchInput())
        return u"the search is not applied"_s;
    return shown(scene, results);
}

} // namespace

QList<Page> homePages()
{
    return {
        {.name = u"home"_s, .pending = [](Scene &s) { return shown(s, u"hero"_s); }},
        // Scrolled to the rows under the carousel.
        {.name = u"home-rows"_s,
         .pending =
             [](Scene &s) {
                 QQuickItem *content = s.findItem(u"homeContent"_s);
                 if (!content || !s.findItem(u"hero"_s))
                     return u"homeContent is not shown"_s;
                 const double below = content->property("contentHeight").toDouble() - content->height();
                 content->setProperty("contentY", std::clamp(520.0, 0.0, std::max(0.0, below)));
                 return QString();
             }},
        {.name = u"home-m3u"_s, .playlist = DemoPlaylist::m3u},
        {.name = u"home-search"_s,
         .prepare = searchFor(searchWord),
         .pending = [](Scene &s) { return searchApplied(s, u"results1"_s); }},
        {.name = u"home-search-none"_s,
         .prepare = searchFor([](Scene &) { return u"qxzqxz"_s; }),
         .pending = [](Scene &s) { return searchApplied(s, u"noResults"_s); }},
    };
}

QList<Page> homeStatePages()
{
    return {
        // A list whose server never answers: the page waits for its catalogue.
        {.name = u"home-loading"_s,
         .prepare =
             [](Scene &scene) {
                 static test_support::HttpTestServer silent;
                 silent.setHandler([](const test_support::TestRequest &) {
                     test_support::TestReply reply;
                     reply.stallForever = true;
                     return reply;
                 });
                 Playlist list;
                 list.name = u"Lista lenta"_s;
                 list.kind = PlaylistKind::remoteUrl;
                 list.sourceURLString = silent.baseUrl() + u"/lista.m3u"_s;
                 // Not awaited: it stays loading while the page is taken.
                 (void)addAndLoad(scene.controller(), list);
                 test_support::waitUntil([&] { return scene.controller().selectedPlaylistId() == list.id; },
                                         5s);
             },
         .pending = [](Scene &s) { return shown(s, u"homeLoading"_s); },
         .catalogue = false,
         .animated = true},
        // Every playlist removed: the invitation to add one.
        {.name = u"home-empty"_s,
         .prepare =
             [](Scene &scene) {
                 for (const Playlist &p : scene.controller().data().playlists())
                     test_support::runTask(scene.controller().removePlaylist(p.id), 20s);
             },
         .pending = [](Scene &s) { return shown(s, u"homeEmpty"_s); },
         .catalogue = false},
    };
}

} // namespace screenshots
