/*
 * Builds the window's services from their parts: a playback service, a player launcher over it and
 * a navigator over both, all children of this object.
 */
#include "ui/app/ui_services.h"

#include "core/net/host_fallback.h"
#include "state/playback_service.h"
#include "ui/app/file_picker.h"
#include "ui/app/navigator.h"
#include "ui/player/player_launcher.h"

UiServices::UiServices(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_playback(new PlaybackService(m_parts.controller, m_parts.downloads, m_parts.guide, this))
    , m_player(new PlayerLauncher(m_parts.hostFallback, m_playback, this))
    , m_navigator(new Navigator(m_parts.controller, m_playback, m_player, this))
{
    // Without a picker handed in, a default one owned by this object is made.
    if (!m_parts.picker)
        m_parts.picker = new FilePicker(this);
}
