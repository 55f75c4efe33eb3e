/*
 * Writes the film-database cache to JSON and reads it back. It also keeps the ordered miss list
 * and its lookup set in step. Keys are converted between QString and UTF-8 by the two helpers
 * below. Reading is lenient: members and entries of the wrong type are dropped rather than failing
 * the whole file.
 */
#include "core/tmdb/tmdb_cache.h"

#include "core/models/json_write.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"

namespace {

QString memberName(const json::Object::value_type &member)
{
    return json::toQString(std::string_view(member.key().data(), member.key().size()));
}

void putKey(json::Writer &w, const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    w.key(std::string_view(utf8.constData(), size_t(utf8.size())));
}

} // namespace

// The list keeps file order and the set gives fast lookups. A duplicate key changes neither, so
// the two always hold the same keys.
bool TmdbCacheContents::addMiss(const QString &key)
{
    if (m_missSet.contains(key))
        return false;
    m_missSet.insert(key);
    m_missOrder.append(key);
    return true;
}

bool TmdbCacheContents::isEmpty() const
{
    return titles.isEmpty() && seasons.isEmpty() && itemGenres.isEmpty() && m_missOrder.isEmpty();
}

void TmdbCacheContents::clear()
{
    titles.clear();
    seasons.clear();
    itemGenres.clear();
    // Both miss containers are cleared together so they stay in step.
    m_missOrder.clear();
    m_missSet.clear();
}

void TmdbCacheContents::toJson(json::Writer &w) const
{
    // Members are written as titles, misses, seasons, itemGenres, each map in its insertion order,
    // so a read followed by a write keeps the order.
    w.beginObject();
    w.key("titles");
    w.beginObject();
    for (const auto &[key, title] : titles) {
        putKey(w, key);
        title.toJson(w);
    }
    w.endObject();
    json_write::put(w, "misses", m_missOrder);
    w.key("seasons");
    w.beginObject();
    for (const auto &[key, episodes] : seasons) {
        putKey(w, key);
        json_write::write(w, episodes);
    }
    w.endObject();
    w.key("itemGenres");
    w.beginObject();
    for (const auto &[itemId, genres] : itemGenres) {
        putKey(w, itemId);
        json_write::write(w, genres);
    }
    w.endObject();
    w.endObject();
}

std::optional<TmdbCacheContents> TmdbCacheContents::fromJson(const json::Value &document)
{
    if (!document.is_object())
        return std::nullopt;
    const json::Object &o = document.get_object();
    TmdbCacheContents c;
    // A titles member that is not an object is ignored, and so is any title whose value is not an
    // object.
    if (const json::Value *titles = o.if_contains("titles"); titles && titles->is_object()) {
        for (const auto &member : titles->get_object()) {
            if (member.value().is_object())
                c.titles.insert(memberName(member), TmdbTitle::fromJson(member.value().get_object()));
        }
    }
    if (const json::Value *misses = o.if_contains("misses"); misses && misses->is_array()) {
        // Misses go through addMiss, so a key repeated in the file is kept once, at its first
        // position.
        for (const QString &key : json_helpers::readTexts(misses))
            c.addMiss(key);
    }
    if (const json::Value *seasons = o.if_contains("seasons"); seasons && seasons->is_object()) {
        // Season values are not type-checked here; each is handed to readObjects whatever its
        // type.
        for (const auto &member : seasons->get_object())
            c.seasons.insert(memberName(member),
                             json_helpers::readObjects(&member.value(), &TmdbEpisode::fromJson));
    }
    if (const json::Value *genres = o.if_contains("itemGenres"); genres && genres->is_object()) {
        for (const auto &member : genres->get_object()) {
            if (member.value().is_array())
                c.itemGenres.insert(memberName(member), json_helpers::readTexts(&member.value()));
        }
    }
    return c;
}
