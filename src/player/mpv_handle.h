#pragma once

struct mpv_handle;

// Owns a libmpv core. The engine and the video view's renderer share it: a render context must be
// freed before its core is destroyed, so the core goes when the last of the two lets it go.
class MpvHandle
{
public:
    explicit MpvHandle(mpv_handle *handle)
        : m_handle(handle)
    {}
    ~MpvHandle();
    MpvHandle(const MpvHandle &) = delete;
    MpvHandle &operator=(const MpvHandle &) = delete;

    mpv_handle *get() const { return m_handle; }

private:
    mpv_handle *m_handle;
};
