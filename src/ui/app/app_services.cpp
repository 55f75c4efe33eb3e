#include "ui/app/app_services.h"

#include "core/models/media_item.h"
#include "ui/base/notices.h"
#include "ui/detail/detail_model.h"
#include "ui/navigation/navigator.h"
#include "ui/player/player_launcher.h"

AppServices::AppServices(Inputs inputs, QObject *parent)
    : UiServices(std::move(inputs), parent)
{
    auto *player = new PlayerLauncher(hostFallback(), playbackObject(), &notices(), this);
    const auto titlePages = [this](const MediaItem &item) {
        // Kept by the services, as the player's pages are; gone once the page has closed, after
        // QML let go of it.
        auto *page = new DetailModel(this, item, this);
        connect(page, &DetailModel::closed, page, &QObject::deleteLater);
        return page;
    };
    setOpeners(player, new Navigator(controller(), playbackObject(), player, titlePages, &notices(), this));
}
