#include "ui/base/ui_services.h"

#include "core/net/host_fallback.h"
#include "state/playback_service.h"
#include "ui/base/file_picker.h"
#include "ui/navigation/navigator.h"
#include "ui/player/player_launcher.h"

UiServices::UiServices(Inputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_playback(new PlaybackService(m_inputs.controller, m_inputs.downloads, m_inputs.guide, this))
    , m_player(new PlayerLauncher(m_inputs.hostFallback, m_playback, this))
    , m_navigator(new Navigator(m_inputs.controller, m_playback, m_player, this))
{
    if (!m_inputs.picker)
        m_inputs.picker = new FilePicker(this);
}
