#pragma once

// An application controller over a temporary data folder (the controller harness) with the
// services the screens get, and catalogues made from short entry lists.

#include "state/update_checker.h"
#include "support/controller_harness.h"
#include "ui/app/app_services.h"
#include "ui/base/file_picker.h"

#include <memory>

namespace ui_fixture {

using namespace controller_harness;

struct Entry
{
    MediaKind kind;
    QString name;
    QString category = QStringLiteral("c0");
    std::optional<QString> genre = std::nullopt;
    std::optional<QString> year = std::nullopt;
};

inline MediaCategory category(const QString &id, const QString &name, MediaKind kind)
{
    MediaCategory c;
    c.id = id;
    c.name = name;
    c.kind = kind;
    return c;
}

// A catalogue of the entries, with ids "<kind>-<position>", and the given categories.
inline PlaylistContent catalogueOf(const QList<Entry> &entries, const QList<MediaCategory> &categories = {})
{
    QHash<MediaKind, QList<MediaItem>> items;
    int n = 0;
    for (const Entry &e : entries) {
        MediaItemFields f;
        f.kind = e.kind;
        f.streamID = QString::number(n++);
        f.id = wireString(e.kind) + u'-' + f.streamID;
        f.name = e.name;
        f.categoryID = e.category;
        f.genre = e.genre;
        f.year = e.year;
        items[e.kind].append(MediaItem(f));
    }
    PlaylistContent content;
    for (const MediaKind kind : enumValues<MediaKind>()) {
        content.setItems(kind, items.value(kind));
        QList<MediaCategory> ofKind;
        for (const MediaCategory &c : categories)
            if (c.kind == kind)
                ofKind.append(c);
        content.setCategories(kind, ofKind);
    }
    content.rebuildCounts();
    content.setUpdatedAt(Instant::fromSeconds(4'000'000'000));
    return content;
}

// A file picker that answers at once with the path a test chose, or as cancelled.
class FakePicker : public FilePicker
{
public:
    QCoro::Task<std::optional<QString>> pickFile() override
    {
        ++asked;
        co_return next;
    }

    std::optional<QString> next;
    int asked = 0;
};

// The harness with its services as the screens see them.
class Screens
{
public:
    // `filePicker`: the picker the screens ask, the fake one below unless given.
    explicit Screens(std::chrono::milliseconds searchDelay = 180ms, FilePicker *filePicker = nullptr)
        : harness(searchDelay)
    {
        UiServices::Inputs inputs;
        inputs.controller = harness.controller.get();
        inputs.guide = &harness.guide;
        inputs.images = &harness.images;
        inputs.downloads = &harness.downloads;
        inputs.dataFolder = harness.dir.path();
        inputs.picker = filePicker ? filePicker : &picker;
        inputs.updates = &updates;
        inputs.version = QStringLiteral("2.3.0");
        inputs.buildNumber = QStringLiteral("41");
        services = std::make_unique<AppServices>(inputs);
    }

    // Stores a playlist with the catalogue and starts the controller on it.
    void open(const PlaylistContent &content)
    {
        playlist = harness.store(QStringLiteral("Lista"), m3u({}), content);
        runTask(harness.controller->start());
    }

    // Stores the language in the settings: every change of settings applies the stored language,
    // so a test that changes settings and reads texts keeps its language this way.
    void storeLanguage(AppLanguage language)
    {
        AppSettings settings = harness.controller->settings();
        settings.language = language;
        harness.controller->updateSettings(settings);
    }

    AppController &controller() { return *harness.controller; }
    UserData &data() { return harness.data(); }
    QString playlistId() const { return playlist.id; }

    Harness harness;
    Playlist playlist;
    FakePicker picker;
    // Without a service address every check fails at once; tests give it one.
    UpdateChecker updates;
    std::unique_ptr<UiServices> services;
};

} // namespace ui_fixture
