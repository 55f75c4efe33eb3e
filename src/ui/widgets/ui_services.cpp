#include "ui/widgets/ui_services.h"

#include "core/net/host_fallback.h"
#include "ui/player/player_launcher.h"
#include "ui/widgets/file_picker.h"
#include "ui/widgets/item_opener.h"

UiServices::UiServices(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_opener(new ItemOpener(this))
    , m_player(new PlayerLauncher(m_parts.hostFallback, this))
{
    if (!m_parts.picker)
        m_parts.picker = new FilePicker(this);
}

void UiServices::openPlaylistEditor(const QString &playlistId)
{
    Q_EMIT playlistEditorRequested(playlistId);
}
