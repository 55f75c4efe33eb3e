/*
 * Draws the frames of a libmpv core into this Qt Quick item's OpenGL framebuffer. The item lives
 * on the main thread and takes its core from the engine's MpvVideoSurface. On each synchronize,
 * the renderer on the render thread swaps its render context to match that core and reports the
 * change to the surface. libmpv's frame notices reach the item through a shared UpdateRelay.
 */
#include "player/mpv_video_item.h"

#include "player/mpv_handle.h"
#include "player/mpv_video_surface.h"
#include "player/player_engine.h"

#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <mutex>

namespace mpv_video_item_detail {

// libmpv announces new frames from its own threads; the relay forwards that to the item on the
// main thread for as long as the item exists.
struct UpdateRelay
{
    // Guards item, because requestUpdate reads it on libmpv's threads while the item's destructor
    // clears it on the main thread.
    std::mutex mutex;
    MpvVideoItem *item = nullptr;

    void requestUpdate()
    {
        std::lock_guard lock(mutex);
        // A null item means the view is gone. The queued call makes update run on the item's
        // thread, not on libmpv's.
        if (item)
            QMetaObject::invokeMethod(item, &QQuickItem::update, Qt::QueuedConnection);
    }
};

} // namespace mpv_video_item_detail

using mpv_video_item_detail::UpdateRelay;

namespace {

// Resolves OpenGL functions for libmpv from the context current on the calling thread, and returns
// null when none is current.
void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

class MpvRenderer final : public QQuickFramebufferObject::Renderer
{
public:
    explicit MpvRenderer(std::shared_ptr<UpdateRelay> relay)
        : m_relay(std::move(relay))
    {}

    // Runs on the render thread: the render context goes before the core it belongs to.
    ~MpvRenderer() override { freeContext(); }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *view = static_cast<MpvVideoItem *>(item);
        std::shared_ptr<MpvHandle> handle = view->renderHandle();
        // This is the same core as last time, including both being empty, so the existing context
        // stays and nothing is reported.
        if (handle == m_handle)
            return;
        if (m_context && view->surface())
            view->surface()->reportRenderContext(false);
        // The old context is freed before the new core is taken, so a context never outlives the
        // core share it was made for.
        freeContext();
        m_handle = std::move(handle);
        if (m_handle && createContext() && view->surface())
            view->surface()->reportRenderContext(true);
    }

    void render() override
    {
        QOpenGLFramebufferObject *fbo = framebufferObject();
        // With no core or no context, the framebuffer is filled with opaque black instead.
        if (!m_context) {
            QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
        // Qt's framebuffer already has the orientation libmpv draws in: no mirroring.
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
        // libmpv leaves its own OpenGL state set, and resetting it keeps Qt Quick's later drawing
        // from inheriting that state.
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    bool createContext()
    {
        mpv_opengl_init_params glInit{glProcAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&m_context, m_handle->get(), params) < 0) {
            m_context = nullptr;
            return false;
        }
        // The callback gets a raw pointer to the relay. m_relay keeps that relay alive until the
        // destructor's freeContext has freed the context.
        mpv_render_context_set_update_callback(
            m_context, [](void *relay) { static_cast<UpdateRelay *>(relay)->requestUpdate(); },
            m_relay.get());
        return true;
    }

    void freeContext()
    {
        if (m_context) {
            mpv_render_context_free(m_context);
            m_context = nullptr;
        }
        m_handle.reset();
    }

    std::shared_ptr<UpdateRelay> m_relay;
    std::shared_ptr<MpvHandle> m_handle;
    mpv_render_context *m_context = nullptr;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
    , m_relay(std::make_shared<UpdateRelay>())
{
    m_relay->item = this;
}

MpvVideoItem::~MpvVideoItem()
{
    // This takes the relay's lock, so a callback already inside requestUpdate finishes first, and
    // later callbacks find null.
    std::lock_guard lock(m_relay->mutex);
    m_relay->item = nullptr;
}

PlayerEngine *MpvVideoItem::player() const
{
    return m_player;
}

void MpvVideoItem::setPlayer(PlayerEngine *player)
{
    if (player == m_player)
        return;
    if (m_surface)
        disconnect(m_surface, nullptr, this, nullptr);
    m_player = player;
    // An engine whose controller is not an MpvVideoSurface leaves m_surface null, and the renderer
    // then draws black.
    m_surface = player ? qobject_cast<MpvVideoSurface *>(player->controller()) : nullptr;
    if (m_surface)
        connect(m_surface, &MpvVideoSurface::released, this, &QQuickItem::update);
    // Schedules a synchronize so the renderer picks up the new core or drops the old one.
    update();
    Q_EMIT playerChanged();
}

std::shared_ptr<MpvHandle> MpvVideoItem::renderHandle() const
{
    return m_surface ? m_surface->handle() : nullptr;
}

MpvVideoSurface *MpvVideoItem::surface() const
{
    return m_surface;
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const
{
    return new MpvRenderer(m_relay);
}
