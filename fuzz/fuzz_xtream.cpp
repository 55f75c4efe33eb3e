// The readers of an Xtream Codes panel's answers: the catalogue lists, element by element as they
// arrive in pieces, and the account, series, film and guide answers.
#include "fuzz_check.h"

#include "core/util/json_stream.h"
#include "core/util/text.h"
#include "core/xtream/xtream_answers.h"
#include "core/xtream/xtream_error.h"

#include <QSet>

namespace {

using fuzz_check::require;

// Reads each object element of a top-level JSON array spread over several pieces of bytes.
// Elements that are not objects, and objects for which `read` gives an empty result, are skipped.
// If the scan does not end as an array, everything read so far is dropped, so a broken or
// non-array answer yields an empty list.
template <typename Read>
auto readList(const QList<QByteArray> &pieces, Read read)
{
    // The element type is the value_type of what `read` returns, so `read` has to return an
    // optional-like value.
    QList<typename std::invoke_result_t<Read &, const json::Object &>::value_type> list;
    const auto scan = json_stream::forEachElement(pieces, [&](const json::Value &element) {
        if (element.is_object()) {
            if (auto value = read(element.get_object()))
                list.append(std::move(*value));
        }
    });
    if (scan != json_stream::ArrayScan::array)
        list.clear();
    return list;
}

// Cut into three pieces where the first two bytes say, and read whole: the same list.
template <typename Read>
auto readBothWays(const uint8_t *data, size_t size, Read read)
{
    // The caller leaves at least two bytes here: the entry needs three and removes one before
    // calling, so `size - 2` cannot wrap.
    const QByteArray text = fuzz_check::bytes(data + 2, size - 2);
    // The first cut falls anywhere from 0 to the text's end. With a 10-byte text and data[0] = 25,
    // 25 % 11 gives 3.
    const qsizetype first = data[0] % (text.size() + 1);
    // The second cut falls anywhere from the first to the end. With first = 3 and data[1] = 9, 3 +
    // 9 % 8 gives 4, so the pieces are [0,3), [3,4) and [4,10). Any piece may be empty.
    const qsizetype second = first + data[1] % (text.size() - first + 1);
    const auto cut = readList({text.left(first), text.mid(first, second - first), text.mid(second)}, read);
    const auto whole = readList({text}, read);
    require(cut == whole, "the same list however the answer is cut");
    return whole;
}

// Each item read must have the expected kind and a non-empty stream id. Its id must be the kind's
// wire name, a dash, then the stream id. It must also come back unchanged from its cached JSON
// form.
void checkItems(const QList<MediaItem> &items, MediaKind kind)
{
    for (const MediaItem &item : items) {
        require(item.kind() == kind, "kind");
        require(!item.streamID().isEmpty(), "stream id");
        require(item.id() == wireString(kind) + u'-' + item.streamID(), "id made of kind and stream id");
        fuzz_check::requireRoundTrip(item, &MediaItem::fromJson, "an item reads back as it was cached");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // The first byte picks one of eight readers. The pointer and size then move past it, so
    // `data[0]` below is the original second byte.
    const int which = data[0] % 8;
    ++data;
    --size;
    switch (which) {
    case 0: {
        // In case 0 this byte picks the category kind. The same byte also sets the first cut
        // inside readBothWays.
        const MediaKind kind = enumValues<MediaKind>()[data[0] % enumValues<MediaKind>().size()];
        const auto categories = readBothWays(
            data, size, [kind](const json::Object &o) { return xtream_answers::category(o, kind); });
        for (const MediaCategory &c : categories) {
            require(!c.id.isEmpty() && c.kind == kind, "category");
            fuzz_check::requireRoundTrip(c, &MediaCategory::fromJson, "a category reads back as it was cached");
        }
        return 0;
    }
    case 1:
        checkItems(readBothWays(data, size, xtream_answers::liveStream), MediaKind::live);
        return 0;
    case 2:
        checkItems(readBothWays(data, size, xtream_answers::movie), MediaKind::movie);
        return 0;
    case 3:
        checkItems(readBothWays(data, size, xtream_answers::series), MediaKind::series);
        return 0;
    default:
        break;
    }

    // Cases 4 to 7 parse the whole remaining body as one JSON value. A failed parse hands the
    // readers a null pointer, so each of them must accept it.
    const std::optional<json::Value> answer = json::parse(fuzz_check::bytes(data, size));
    const json::Value *a = answer ? &*answer : nullptr;
    switch (which) {
    case 4:
        // accountInfo reports rejection by throwing XtreamError. Any account it does return must
        // have the status "active" or "activo", compared in lower case.
        try {
            const XtreamAccountInfo info = xtream_answers::accountInfo(a);
            const QString status = text::toLower(info.status);
            require(status == u"active" || status == u"activo", "only active accounts pass");
        } catch (const XtreamError &) {
        }
        break;
    case 5:
        try {
            const XtreamSeriesInfo info = xtream_answers::seriesInfo(a);
            for (qsizetype k = 0; k < info.seasons.size(); ++k) {
                const Season &season = info.seasons[k];
                // Strictly increasing season numbers mean no season number appears twice.
                require(k == 0 || info.seasons[k - 1].number < season.number, "seasons ascending, once each");
                for (qsizetype e = 0; e < season.episodes.size(); ++e) {
                    const Episode &episode = season.episodes[e];
                    // Episode numbers only need to be non-decreasing, so equal numbers may sit
                    // next to each other.
                    require(e == 0 || season.episodes[e - 1].episodeNumber <= episode.episodeNumber,
                            "episodes by number");
                    require(episode.id == QStringLiteral("ep-") + episode.episodeID, "episode id");
                    require(!episode.title.isEmpty() && !episode.containerExtension.isEmpty(),
                            "episode title and extension");
                }
            }
        } catch (const XtreamError &) {
        }
        break;
    case 6:
        // The film is read for the fixed stream id "42", so any item returned must carry the id
        // "movie-42".
        if (const auto item = xtream_answers::movieDetails(a, QStringLiteral("42"))) {
            require(item->id() == u"movie-42" && item->kind() == MediaKind::movie, "film id");
            fuzz_check::requireRoundTrip(*item, &MediaItem::fromJson, "a film reads back as it was cached");
        }
        break;
    case 7: {
        const QList<EpgEntry> entries = xtream_answers::shortEpg(a);
        for (qsizetype k = 0; k < entries.size(); ++k) {
            require(entries[k].start < entries[k].end, "a programme ends after it starts");
            // Written with `<` only, so two programmes may share a start time and entries need no
            // other comparison.
            require(k == 0 || !(entries[k].start < entries[k - 1].start), "programmes by start");
            require(!entries[k].title.isEmpty(), "programme title");
        }
        break;
    }
    }
    return 0;
}
