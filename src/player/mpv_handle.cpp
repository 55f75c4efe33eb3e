/*
 * Destroys the owned libmpv core once its last sharer releases it.
 */
#include "player/mpv_handle.h"

#include <mpv/client.h>

MpvHandle::~MpvHandle()
{
    if (m_handle)
        mpv_terminate_destroy(m_handle);
}
