/*
 * Holds the engine's share of the libmpv core for the views and tracks whether a render context
 * exists for it. Views report the context from the render thread, and the change is applied on the
 * main thread.
 */
#include "player/mpv_video_surface.h"

#include "player/mpv_handle.h"

#include <QMetaObject>

MpvVideoSurface::MpvVideoSurface(std::shared_ptr<MpvHandle> handle, QObject *parent)
    : VideoSurface(parent)
    , m_handle(std::move(handle))
{}

MpvVideoSurface::~MpvVideoSurface() = default;

void MpvVideoSurface::reportRenderContext(bool exists)
{
    QMetaObject::invokeMethod(
        this,
        [this, exists] {
            if (exists == m_hasRenderContext)
                return;
            m_hasRenderContext = exists;
            Q_EMIT renderContextChanged();
        },
        Qt::QueuedConnection);
}

void MpvVideoSurface::release()
{
    if (!m_handle)
        return;
    m_handle.reset();
    Q_EMIT released();
    // Wakes an open that waits for the render context.
    Q_EMIT renderContextChanged();
}
