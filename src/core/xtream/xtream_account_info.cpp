/*
 * Writes the account fields as one JSON object in declaration order; expiresAt goes through putIf
 * because it is optional.
 */
#include "core/xtream/xtream_account_info.h"

#include "core/models/json_write.h"

void XtreamAccountInfo::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "status", status);
    json_write::putIf(w, "expiresAt", expiresAt);
    json_write::put(w, "isTrial", isTrial);
    json_write::put(w, "activeConnections", activeConnections);
    json_write::put(w, "maxConnections", maxConnections);
    json_write::put(w, "allowedFormats", allowedFormats);
    w.endObject();
}
