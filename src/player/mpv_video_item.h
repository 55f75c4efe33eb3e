#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class MpvHandle;
class MpvVideoSurface;
class PlayerEngine;

namespace mpv_video_item_detail {
struct UpdateRelay;
}

// The page's video view: draws the libmpv engine's picture through libmpv's render API into an
// OpenGL framebuffer. The renderer owns the render context on the render thread and frees it
// there, before it lets go of its share of the core.
class MpvVideoItem : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(VideoView)
    Q_MOC_INCLUDE("player/player_engine.h")
    // The engine whose picture is shown; none, or an engine with another kind of surface, shows black.
    Q_PROPERTY(PlayerEngine *player READ player WRITE setPlayer NOTIFY playerChanged)
public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    PlayerEngine *player() const;
    void setPlayer(PlayerEngine *player);

    Renderer *createRenderer() const override;

    // The core to render from: the surface's, once the engine has one; read while synchronising.
    std::shared_ptr<MpvHandle> renderHandle() const;
    MpvVideoSurface *surface() const;

Q_SIGNALS:
    void playerChanged();

private:
    QPointer<PlayerEngine> m_player;
    QPointer<MpvVideoSurface> m_surface;
    std::shared_ptr<mpv_video_item_detail::UpdateRelay> m_relay;
};
