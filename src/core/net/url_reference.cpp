/*
 * Resolves a reference against a base through one libcurl URL handle: the base is parsed first,
 * then the reference is set onto the same handle, and the joined address is read back as UTF-8.
 */
#include "core/net/url_reference.h"

#include <curl/curl.h>

namespace url_reference {

std::optional<QString> resolved(const QString &base, const QString &reference)
{
    CURLU *url = curl_url();
    if (!url)
        return std::nullopt;
    constexpr unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;
    std::optional<QString> result;
    char *text = nullptr;
    // The order matters: a relative reference set after the base resolves against it, while an
    // absolute one replaces it. A failure at any step leaves the result empty and `text` null.
    if (curl_url_set(url, CURLUPART_URL, base.toUtf8().constData(), flags) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, reference.trimmed().toUtf8().constData(), flags) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
        result = QString::fromUtf8(text);
    }
    curl_free(text);
    curl_url_cleanup(url);
    return result;
}

} // namespace url_reference
