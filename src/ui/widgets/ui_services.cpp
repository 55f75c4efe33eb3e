/*
 * Builds the item opener and the player launcher as children of these services, giving the player
 * the host fallback.
 */
#include "ui/widgets/ui_services.h"

#include "core/net/host_fallback.h"
#include "ui/player/player_launcher.h"
#include "ui/widgets/item_opener.h"

UiServices::UiServices(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_opener(new ItemOpener(this))
    , m_player(new PlayerLauncher(m_parts.hostFallback, this))
{}
