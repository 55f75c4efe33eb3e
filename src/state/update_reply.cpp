/*
 * Turns the bytes of the version answer into an UpdateReply: the body must be valid UTF-8 and one
 * JSON object, and each field is read leniently, a wrong type giving empty text or 0 rather than
 * failing the reply.
 */
#include "state/update_reply.h"

#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/text.h"

namespace {

// A JSON string; anything else empty.
QString stringOf(const json::Value *v)
{
    if (!v || !v->is_string())
        return {};
    return json::toQString(std::string_view(v->get_string().data(), v->get_string().size()));
}

// The text cut to `limit` code units with "…" as the last, never inside a surrogate pair.
QString bounded(QString text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // With limit 64 and 70 units, 63 are kept and the ellipsis added, 64 in all; if unit 62 is a
    // high surrogate only 62 are kept, so its pair is not split.
    qsizetype keep = limit - 1;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
    text.append(QChar(0x2026));
    return text;
}

} // namespace

namespace update_reply {

qint64 buildNumber(const json::Value *v)
{
    if (!v || !v->is_number())
        return 0;
    return json_helpers::looseInt(v).value_or(0);
}

std::optional<UpdateReply> read(QByteArrayView body)
{
    if (!text::isValidUtf8(std::string_view(body.data(), size_t(body.size()))))
        return std::nullopt;
    const auto document = json::parse(body);
    if (!document || !document->is_object())
        return std::nullopt;
    const json::Object &o = document->get_object();
    UpdateReply reply;
    reply.version = bounded(stringOf(o.if_contains("version")), kMaxVersionLength);
    reply.build = buildNumber(o.if_contains("build"));
    reply.minimum = buildNumber(o.if_contains("minimo"));
    reply.site = stringOf(o.if_contains("url"));
    return reply;
}

} // namespace update_reply
