/*
 * Takes a DNS-over-HTTPS JSON answer and returns the first A record whose data is an IP literal.
 * Bytes that are not strict UTF-8, text that is not a JSON object, and an absent or non-list
 * "Answer" all give none, and records of any other shape are skipped rather than rejected.
 */
#include "data/doh_answer.h"

#include "core/net/ip_address.h"
#include "core/util/json.h"
#include "core/util/text.h"

namespace doh_answer {

std::optional<QString> firstAddress(QByteArrayView body)
{
    // Checked before parsing, so a body with invalid UTF-8 sequences is refused outright.
    if (!text::strictUtf8(body))
        return std::nullopt;
    const auto document = json::parse(body);
    if (!document || !document->is_object())
        return std::nullopt;
    const json::Value *answer = document->as_object().if_contains("Answer");
    if (!answer || !answer->is_array())
        return std::nullopt;
    for (const json::Value &record : answer->as_array()) {
        if (!record.is_object())
            continue;
        const json::Object &o = record.as_object();
        const json::Value *type = o.if_contains("type");
        const json::Value *data = o.if_contains("data");
        // Type 1 is accepted however the JSON number was stored: signed, unsigned or as 1.0.
        const bool isA = type && ((type->is_int64() && type->as_int64() == 1) ||
                                  (type->is_uint64() && type->as_uint64() == 1) ||
                                  (type->is_double() && type->as_double() == 1.0));
        if (!isA || !data || !data->is_string())
            continue;
        const QString address = json::toQString(data->as_string());
        // A record whose data is not an IP literal is skipped and the search goes on with the next
        // one.
        if (ip_address::isLiteral(address))
            return address;
    }
    return std::nullopt;
}

} // namespace doh_answer
