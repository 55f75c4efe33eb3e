#pragma once

#include "player/video_surface.h"

#include <memory>

class MpvHandle;

// The libmpv engine's video surface: the core the view renders from, and whether a render
// context exists for it (libmpv refuses to load a file for its own video output before that).
class MpvVideoSurface final : public VideoSurface
{
    Q_OBJECT
public:
    explicit MpvVideoSurface(std::shared_ptr<MpvHandle> handle, QObject *parent = nullptr);
    ~MpvVideoSurface() override;

    // Empty once the engine released the core.
    std::shared_ptr<MpvHandle> handle() const { return m_handle; }
    bool hasRenderContext() const { return m_hasRenderContext; }

    // From the view's renderer while the view synchronises (the main thread waits meanwhile);
    // the change is reported on the main thread.
    void reportRenderContext(bool exists);
    // The engine is done with the core: views free their render contexts.
    void release();

Q_SIGNALS:
    void renderContextChanged();
    void released();

private:
    std::shared_ptr<MpvHandle> m_handle;
    bool m_hasRenderContext = false;
};
