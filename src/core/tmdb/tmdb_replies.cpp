/*
 * Turns decoded film-database replies into title, person and episode records, without any requests
 * of its own. searchResult reads the first object of a search's "results"; details reads a title
 * reply that carries credits and videos, caps the cast and the directors, and passes the videos to
 * rankTrailers; season maps each episode of a season reply. Years come from "release_date" or else
 * "first_air_date". Image fields go through the caller's ImageAddress, each with its own size
 * word. Every read is loose: a missing or mistyped field gives none, an empty list or a default
 * rather than an error.
 */
#include "core/tmdb/tmdb_replies.h"

#include "core/tmdb/tmdb_query.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/text.h"

#include <algorithm>
#include <vector>

using namespace json_helpers;

namespace {

// The first four characters of a date text, or the text itself when it is that short. A pair of
// surrogates is not cut in two (the text would no longer be text), and the cut is trimmed as every
// stored text is when it is read back.
std::optional<QString> yearOf(const std::optional<QString> &date)
{
    // A missing or empty date gives no year at all.
    if (!date || date->isEmpty())
        return std::nullopt;
    // Short texts such as "2021" or "99" are kept whole and untrimmed.
    if (date->size() <= 4)
        return *date;
    // "2021-12-17" keeps "2021". When the fourth character is a high surrogate, only three
    // characters are kept.
    const QString year = text::trimmed(QStringView(*date).first(date->at(3).isHighSurrogate() ? 3 : 4));
    // A cut that is only spaces trims to nothing and gives no year.
    return year.isEmpty() ? std::nullopt : std::optional(year);
}

std::optional<QString> yearOfReply(const json::Object &o)
{
    // "release_date" is tried first. Its year wins whenever it gives one, and "first_air_date" is
    // read only when it does not.
    if (auto year = yearOf(looseNonEmpty(o.if_contains("release_date"))))
        return year;
    return yearOf(looseNonEmpty(o.if_contains("first_air_date")));
}

// The pointer is into `reply` and is valid only while that object lives.
const json::Object *firstResult(const json::Object &reply)
{
    const json::Value *results = reply.if_contains("results");
    if (!results || !results->is_array())
        return nullptr;
    // Non-object elements are skipped: results [null, {...}] give the second element.
    for (const json::Value &e : results->get_array()) {
        if (e.is_object())
            return &e.get_object();
    }
    return nullptr;
}

// The "name" of every object of a list that has a name in text form (numbers and bools count).
QList<QString> namesOf(const json::Value *list, const std::function<bool(const json::Object &)> &accept = {})
{
    QList<QString> names;
    if (!list || !list->is_array())
        return names;
    for (const json::Value &e : list->get_array()) {
        // An empty `accept` keeps every object.
        if (!e.is_object() || (accept && !accept(e.get_object())))
            continue;
        if (auto name = looseString(e.get_object().if_contains("name")))
            names.append(*name);
    }
    return names;
}

// Only a JSON string with exactly that text matches. A number, a different case or a missing field
// does not.
bool isText(const json::Value *v, std::string_view expected)
{
    return v && v->is_string() &&
           std::string_view(v->get_string().data(), v->get_string().size()) == expected;
}

} // namespace

namespace tmdb_replies {

std::optional<TmdbTitle> searchResult(const json::Object &reply, const TmdbQuery &q, const ImageAddress &image)
{
    const json::Object *first = firstResult(reply);
    if (!first)
        return std::nullopt;
    TmdbTitle t;
    // A result without a readable id gets id 0.
    t.id = looseInt(first->if_contains("id")).value_or(0);
    // Whether it is a series comes from the query, not from the reply.
    t.isSeries = q.isSeries;
    // Movies carry "title" and series carry "name". With neither, the searched title stands in, so
    // the record always has a title.
    if (auto title = looseNonEmpty(first->if_contains("title")))
        t.title = *title;
    else if (auto name = looseNonEmpty(first->if_contains("name")))
        t.title = *name;
    else
        t.title = q.query;
    t.overview = looseNonEmpty(first->if_contains("overview"));
    // The backdrop is requested at w1280 and the poster at w500, the same sizes details() uses.
    t.backdrop = image(looseNonEmpty(first->if_contains("backdrop_path")), u"w1280");
    t.poster = image(looseNonEmpty(first->if_contains("poster_path")), u"w500");
    t.year = yearOfReply(*first);
    t.rating = looseFiniteDouble(first->if_contains("vote_average"));
    return t;
}

TmdbTitle details(const json::Object &reply, qint64 id, bool isSeries, bool preferEnglish, const ImageAddress &image)
{
    // The static empty object keeps `credits` bound when "credits" is missing or not an object.
    // The cast and the crew then simply read as empty.
    static const json::Object noCredits;
    const json::Value *creditsValue = reply.if_contains("credits");
    const json::Object &credits =
        creditsValue && creditsValue->is_object() ? creditsValue->get_object() : noCredits;

    TmdbTitle t;
    // The reply's own id wins, and the requested one is used only when the reply has none.
    t.id = looseInt(reply.if_contains("id")).value_or(id);
    t.isSeries = isSeries;
    // "title" wins whenever it reads as text, then "name", else the title is left empty.
    t.title = looseString(reply.if_contains("title"))
                  .value_or(looseString(reply.if_contains("name")).value_or(QString()));
    t.overview = looseNonEmpty(reply.if_contains("overview"));
    t.tagline = looseNonEmpty(reply.if_contains("tagline"));
    t.backdrop = image(looseNonEmpty(reply.if_contains("backdrop_path")), u"w1280");
    t.poster = image(looseNonEmpty(reply.if_contains("poster_path")), u"w500");
    t.genres = namesOf(reply.if_contains("genres"));

    // Movies give "runtime". When it is missing, the first entry of a series' "episode_run_time"
    // is used: [42, 45] gives 42.
    t.runtime = looseInt(reply.if_contains("runtime"));
    if (!t.runtime) {
        const json::Value *runTimes = reply.if_contains("episode_run_time");
        if (runTimes && runTimes->is_array() && !runTimes->get_array().empty())
            t.runtime = looseInt(&runTimes->get_array()[0]);
    }
    t.year = yearOfReply(reply);
    t.rating = looseFiniteDouble(reply.if_contains("vote_average"));

    // Elements that are not objects are skipped and do not count towards the cap of 15.
    if (const json::Value *cast = credits.if_contains("cast"); cast && cast->is_array()) {
        for (const json::Value &e : cast->get_array()) {
            if (t.cast.size() == 15)
                break;
            if (!e.is_object())
                continue;
            const json::Object &o = e.get_object();
            TmdbPerson p;
            p.id = looseInt(o.if_contains("id")).value_or(0);
            p.name = looseString(o.if_contains("name")).value_or(QString());
            p.character = looseNonEmpty(o.if_contains("character"));
            p.photo = image(looseNonEmpty(o.if_contains("profile_path")), u"w185");
            t.cast.append(std::move(p));
        }
    }
    // For series the creators count as directors. For movies it is every crew member whose "job"
    // is exactly "Director", in reply order.
    t.directors = isSeries ? namesOf(reply.if_contains("created_by"))
                           : namesOf(credits.if_contains("crew"), [](const json::Object &member) {
                                 return isText(member.if_contains("job"), "Director");
                             });
    // Only the first three are kept.
    if (t.directors.size() > 3)
        t.directors.resize(3);

    // The video list lives under "videos" then "results". Without it the array stays empty, and so
    // do the trailer keys.
    json::Array videos;
    if (const json::Value *v = reply.if_contains("videos"); v && v->is_object()) {
        if (const json::Value *results = v->get_object().if_contains("results");
            results && results->is_array())
            videos = results->get_array();
    }
    t.trailerKeys = rankTrailers(videos, preferEnglish);
    // `trailerKeys` was just assigned, so it is engaged here, and `trailerKey` is the best-ranked
    // key.
    if (!t.trailerKeys->isEmpty())
        t.trailerKey = t.trailerKeys->first();

    // The complete flag and the version stamp are what completeOf in the service checks to decide
    // whether a cached record must be fetched again.
    t.complete = true;
    t.voteCount = looseInt(reply.if_contains("vote_count"));
    t.detailsVersion = TmdbTitle::kDetailsVersion;
    return t;
}

QList<TmdbEpisode> season(const json::Object &reply, const ImageAddress &image)
{
    // A missing "episode_number" becomes 0. Stills are requested at w300.
    return readObjects(reply.if_contains("episodes"), [&image](const json::Object &o) {
        TmdbEpisode e;
        e.number = looseInt(o.if_contains("episode_number")).value_or(0);
        e.name = looseNonEmpty(o.if_contains("name"));
        e.overview = looseNonEmpty(o.if_contains("overview"));
        e.still = image(looseNonEmpty(o.if_contains("still_path")), u"w300");
        e.runtime = looseInt(o.if_contains("runtime"));
        return e;
    });
}

QList<QString> rankTrailers(const json::Array &videos, bool preferEnglish)
{
    // Spanish is preferred unless English is asked for, and the other of the two languages comes
    // second.
    const std::string_view firstLanguage = preferEnglish ? "en" : "es";
    const std::string_view secondLanguage = preferEnglish ? "es" : "en";
    struct Ranked
    {
        int points;
        QString key;
    };
    std::vector<Ranked> kept;
    for (const json::Value &v : videos) {
        if (!v.is_object())
            continue;
        const json::Object &o = v.get_object();
        const std::optional<QString> key = looseString(o.if_contains("key"));
        if (!isText(o.if_contains("site"), "YouTube") || !key || key->isEmpty())
            continue;
        // Trailers score 100 and teasers 40, and other types are dropped. Even the best teaser
        // (40+10+40 = 90) stays below any trailer.
        int points = 0;
        if (isText(o.if_contains("type"), "Trailer"))
            points = 100;
        else if (isText(o.if_contains("type"), "Teaser"))
            points = 40;
        else
            continue;
        // Official videos get 10 more.
        if (const json::Value *official = o.if_contains("official");
            official && official->is_bool() && official->get_bool())
            points += 10;
        // A video in the first language gets 40 more and one in the second 20 more. With English
        // preferred, an official English trailer scores 150 and an unofficial Spanish teaser 60.
        const QString language = looseString(o.if_contains("iso_639_1")).value_or(QString());
        if (language == QLatin1StringView(firstLanguage.data(), qsizetype(firstLanguage.size())))
            points += 40;
        else if (language == QLatin1StringView(secondLanguage.data(), qsizetype(secondLanguage.size())))
            points += 20;
        kept.push_back({points, *key});
    }
    // The stable sort keeps reply order among equal scores.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Ranked &a, const Ranked &b) { return a.points > b.points; });
    QList<QString> keys;
    // A key listed twice counts once, and collecting stops at six distinct keys.
    for (const Ranked &r : kept) {
        if (keys.size() == 6)
            break;
        if (!keys.contains(r.key))
            keys.append(r.key);
    }
    return keys;
}

} // namespace tmdb_replies
