/*
 * Implements partial updates, a keyword test for adult names, and JSON conversion for parental
 * settings. fromJson gives absent or unreadable members the same defaults the struct declares, so
 * an empty object reads back as the default settings.
 */
#include "core/models/parental_settings.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"
#include "core/util/text.h"

#include <algorithm>

using namespace json_helpers;

ParentalSettings ParentalSettings::copyWith(const Changes &c) const
{
    ParentalSettings p = *this;
    if (c.enabled)
        p.enabled = *c.enabled;
    if (c.hideAdult)
        p.hideAdult = *c.hideAdult;
    if (c.blockedCategoryIds)
        p.blockedCategoryIds = *c.blockedCategoryIds;
    if (c.lockSystem)
        p.lockSystem = *c.lockSystem;
    return p;
}

bool ParentalSettings::looksAdult(const QString &name)
{
    if (name.isEmpty())
        return false;
    static const char16_t *const markers[] = {
        u"xxx",  u"adulto", u"adultos", u"adult",        u"porn",    u"+18",
        u"18+",  u"erotic", u"erotico", u"er\u00f3tico", u"erotica", u"er\u00f3tica",
        u"sexo", u"sex ",   u" sex",    u"hot ",         u"playboy", u"brazzers"};
    // The markers are all lowercase, so the name is lowered once before matching. The spaced
    // markers "sex " and " sex" need a space beside the word, so "Sussex" matches neither.
    const QString lower = text::toLower(name);
    return std::any_of(std::begin(markers), std::end(markers),
                       [&](const char16_t *m) { return lower.contains(QStringView(m)); });
}

void ParentalSettings::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "enabled", enabled);
    json_write::put(w, "hideAdult", hideAdult);
    // A set iterates in no fixed order, so the ids are sorted to give equal settings the same JSON
    // text.
    QList<QString> sorted(blockedCategoryIds.begin(), blockedCategoryIds.end());
    std::sort(sorted.begin(), sorted.end());
    json_write::put(w, "blockedCategoryIDs", sorted);
    json_write::put(w, "lockSystem", lockSystem);
    w.endObject();
}

ParentalSettings ParentalSettings::fromJson(const json::Object &o)
{
    ParentalSettings p;
    p.enabled = looseBool(o.if_contains("enabled")).value_or(false);
    p.hideAdult = looseBool(o.if_contains("hideAdult")).value_or(true);
    if (const json::Value *ids = o.if_contains("blockedCategoryIDs"); ids && ids->is_array()) {
        for (const auto &e : ids->get_array()) {
            // Elements that are not readable as strings are skipped, and duplicate ids collapse
            // into one entry in the set.
            if (auto id = looseString(&e))
                p.blockedCategoryIds.insert(*id);
        }
    }
    p.lockSystem = looseBool(o.if_contains("lockSystem")).value_or(true);
    return p;
}
