// The readers of the film database's answers: a search, a title's details with credits and videos,
// a season. What they give is what the title cache stores, so it must read back as it was.
#include "fuzz_check.h"

#include "core/tmdb/tmdb_query.h"
#include "core/tmdb/tmdb_replies.h"
#include "core/util/json_helpers.h"

#include <QSet>

namespace {

using fuzz_check::require;

std::optional<Uri> image(const std::optional<QString> &path, QStringView size)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    QString address = QStringLiteral("https://image.example/t/p/");
    address += size;
    if (!path->startsWith(u'/'))
        address += u'/';
    address += *path;
    return Uri::parse(address);
}

void checkTitle(const TmdbTitle &t)
{
    fuzz_check::requireRoundTrip(t, &TmdbTitle::fromJson, "a title reads back as it was cached");
    // Besides reading back as cached, a title must respect the readers' limits on cast, directors
    // and trailers.
    require(t.cast.size() <= 15 && t.directors.size() <= 3, "at most 15 cast and 3 directors");
    if (t.trailerKeys) {
        require(t.trailerKeys->size() <= 6, "at most 6 trailers");
        require(QSet<QString>(t.trailerKeys->begin(), t.trailerKeys->end()).size() == t.trailerKeys->size(),
                "each trailer once");
        // trailerKey must be the first key of the list, or empty when the list is.
        require(t.trailerKey == (t.trailerKeys->isEmpty() ? std::nullopt : std::optional(t.trailerKeys->first())),
                "the first trailer");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The remainder 0 to 5 picks a reply kind from which / 2 and marks odd values as series. First
    // byte 5 gives 5, a season reply with isSeries set.
    const int which = data[0] % 6;
    // Decoded as the client decodes a successful answer.
    const std::optional<json::Object> reply = json_helpers::jsonDecodeObject(fuzz_check::bytes(data + 1, size - 1));
    if (!reply)
        return 0;
    const bool isSeries = which % 2;
    switch (which / 2) {
    case 0: {
        TmdbQuery q;
        q.key = QStringLiteral("movie|dune|2021");
        q.query = QStringLiteral("Dune");
        q.year = QStringLiteral("2021");
        q.isSeries = isSeries;
        if (const auto t = tmdb_replies::searchResult(*reply, q, image)) {
            // A search gives only a basic record, marked incomplete and with a title.
            require(!t->title.isEmpty() && !t->complete, "a basic record with a title");
            checkTitle(*t);
        }
        break;
    }
    case 1:
        // The title id is fixed at 7, and the series flag is passed for both series arguments.
        checkTitle(tmdb_replies::details(*reply, 7, isSeries, isSeries, image));
        break;
    case 2:
        for (const TmdbEpisode &e : tmdb_replies::season(*reply, image))
            fuzz_check::requireRoundTrip(e, &TmdbEpisode::fromJson, "an episode reads back as it was cached");
        break;
    }
    return 0;
}
