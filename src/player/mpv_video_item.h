#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>

#include <memory>

class MpvVideoSurface;
class MpvHandle;

namespace mpv_video_item_detail {
struct UpdateRelay;
}

// The page's video view: draws the libmpv engine's picture through libmpv's render API into an
// OpenGL framebuffer. The renderer owns the render context on the render thread and frees it
// there, before it lets go of its share of the core. Shown in QML as VideoView.
class MpvVideoItem : public QQuickFramebufferObject
{
    Q_OBJECT
    // The engine whose picture is shown (a MediaKitPlayer); none shows black.
    Q_PROPERTY(QObject *player READ player WRITE setPlayer NOTIFY playerChanged)
public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    QObject *player() const { return m_player; }
    void setPlayer(QObject *player);

    Renderer *createRenderer() const override;

    // The core to render from: the surface's, once the engine has one; read while synchronising.
    std::shared_ptr<MpvHandle> renderHandle() const;
    MpvVideoSurface *surface() const { return m_surface; }

Q_SIGNALS:
    void playerChanged();

private:
    QPointer<QObject> m_player;
    QPointer<MpvVideoSurface> m_surface;
    std::shared_ptr<mpv_video_item_detail::UpdateRelay> m_relay;
};

// Makes VideoView available to QML under "Palimor.Player 1.0".
void registerPlayerQmlTypes();
