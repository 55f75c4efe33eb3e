/*
 * Makes the screens' shared services: the playback service and notices as children, and a default
 * file picker when none came in; the launcher and navigator arrive later through setOpeners.
 */
#include "ui/base/ui_services.h"

#include "core/net/host_fallback.h"
#include "state/playback_service.h"
#include "ui/base/file_picker.h"
#include "ui/base/notices.h"

UiServices::UiServices(Inputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_playback(new PlaybackService(m_inputs.controller, m_inputs.downloads, m_inputs.guide, this))
    , m_notices(new Notices(this))
{
    if (!m_inputs.picker)
        m_inputs.picker = new FilePicker(this);
}

// player() and navigator() dereference these, so they are usable only after this has run.
void UiServices::setOpeners(PlayerLauncher *player, Navigator *navigator)
{
    m_player = player;
    m_navigator = navigator;
}
