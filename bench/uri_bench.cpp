// Address parsing at playlist scale: 200,000 entries carry a stream address and a logo each.
// Run with --benchmark_filter='Uri|QUrl|Text' to see the QUrl figures beside ours.
#include "core/util/uri.h"

#include <QString>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Each pass of the loop below pushes one stream address and one logo address, so these 400,000
// addresses stand for 200,000 playlist entries, and setItems counts every one of them.
constexpr std::size_t kAddressCount = 400'000;

// Deterministic: std::mt19937's sequence is fixed by the standard; its raw output is used
// directly because the standard distributions differ between libraries.
std::vector<QString> playlistAddresses()
{
    // The hosts mix names with capitals, a dotted IPv4 literal and a bracketed IPv6 literal, so
    // each parser meets every host form in the same proportions.
    static const std::array<const char *, 6> hosts = {"line.example-tv.net", "Panel.Example-IPTV.com",
                                                      "185.23.44.12",        "cdn7.streamhost.example",
                                                      "[2001:db8::1f]",      "tv.example.org"};
    static const std::array<int, 5> ports = {8080, 80, 25461, 8000, 2095};
    // The empty kind leaves the kind segment out, so the path then starts straight with the two
    // tokens.
    static const std::array<const char *, 4> kinds = {"live", "movie", "series", ""};
    static const std::array<const char *, 5> extensions = {"ts", "m3u8", "mkv", "mp4", "avi"};
    static const std::array<const char *, 4> logoHosts = {"logos.example-cdn.com", "image.example-tmdb.org",
                                                          "i.example.net", "picons.example.de"};
    // These names carry a space, a plus, accented Latin and Japanese text; they go into the logo
    // path as raw UTF-8, not percent-encoded.
    static const std::array<const char *, 8> names = {
        "sport_1_hd",       "news-24",  "Das Erste HD", "Müller TV",
        "Telecinco España", "テレビ局", "cine+",        "kids"};

    // A fixed seed gives every run, and every benchmark in a run, the same list.
    std::mt19937 rng(20240601u);
    // An index in [0, n), taken as the remainder of the raw 32-bit output.
    const auto pick = [&rng](std::size_t n) { return std::size_t(rng() % n); };
    // Builds `length` characters drawn from the 62 letters and digits; sizeof alphabet - 1 leaves
    // out the terminating NUL.
    const auto token = [&](std::size_t length) {
        static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string t;
        for (std::size_t i = 0; i < length; ++i)
            t += alphabet[pick(sizeof alphabet - 1)];
        return t;
    };

    std::vector<QString> out;
    out.reserve(kAddressCount);
    // Two addresses are added per pass, and 400,000 is even, so the list ends at exactly
    // kAddressCount.
    while (out.size() < kAddressCount) {
        std::string stream = "http://";
        stream += hosts[pick(hosts.size())];
        stream += ':' + std::to_string(ports[pick(ports.size())]) + '/';
        if (const char *kind = kinds[pick(kinds.size())]; *kind)
            stream += std::string(kind) + '/';
        // Two tokens of 6–11 and 8–15 characters, then a number from 1000 to 900,999.
        stream += token(6 + pick(6)) + '/' + token(8 + pick(8)) + '/' + std::to_string(rng() % 900000 + 1000);
        stream += '.';
        stream += extensions[pick(extensions.size())];
        out.push_back(QString::fromUtf8(stream));

        std::string logo = "https://";
        logo += logoHosts[pick(logoHosts.size())];
        // The picture width runs from 100 to 900 in steps of 100.
        logo += "/t/p/w" + std::to_string(100 * (1 + pick(9))) + '/';
        // About one logo in eight has a non-ASCII or spaced name.
        logo += pick(8) == 0 ? names[pick(names.size())] : token(10 + pick(20));
        logo += pick(2) ? ".png" : ".jpg";
        // About one logo in three gets a query string with a width and a height from 100 to 499.
        if (pick(3) == 0)
            logo +=
                "?w=" + std::to_string(100 + pick(400)) + "&h=" + std::to_string(100 + pick(400)) + "&v=2";
        out.push_back(QString::fromUtf8(logo));
    }
    return out;
}

// Built on first use and shared by every timed benchmark, so generating the list stays out of
// their timings.
const std::vector<QString> &addresses()
{
    static const std::vector<QString> all = playlistAddresses();
    return all;
}

void setItems(benchmark::State &state)
{
    // Counting addresses rather than iterations makes items per second directly comparable between
    // Uri and QUrl.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kAddressCount));
}

void BM_UriParse(benchmark::State &state)
{
    const std::vector<QString> &all = addresses();
    for (auto _ : state) {
        for (const QString &text : all)
            benchmark::DoNotOptimize(Uri::parse(text));
    }
    setItems(state);
}
BENCHMARK(BM_UriParse)->Unit(benchmark::kMillisecond);

// A caller holding only a view (a slice of a file line): the text is copied once.
void BM_UriParseView(benchmark::State &state)
{
    const std::vector<QString> &all = addresses();
    for (auto _ : state) {
        for (const QString &text : all)
            benchmark::DoNotOptimize(Uri::parse(QStringView(text)));
    }
    setItems(state);
}
BENCHMARK(BM_UriParseView)->Unit(benchmark::kMillisecond);

void BM_QUrlParse(benchmark::State &state)
{
    const std::vector<QString> &all = addresses();
    for (auto _ : state) {
        for (const QString &text : all) {
            // Tolerant mode is the QUrl default; isValid() keeps the parse from being optimised
            // away.
            const QUrl url(text, QUrl::TolerantMode);
            benchmark::DoNotOptimize(url.isValid());
        }
    }
    setItems(state);
}
BENCHMARK(BM_QUrlParse)->Unit(benchmark::kMillisecond);

void BM_UriRoundTrip(benchmark::State &state)
{
    const std::vector<QString> &all = addresses();
    for (auto _ : state) {
        for (const QString &text : all) {
            // Parse, print back to text, parse again: the cost of both directions for every
            // address.
            const std::optional<Uri> first = Uri::parse(text);
            benchmark::DoNotOptimize(Uri::parse(first->toString()));
        }
    }
    setItems(state);
}
BENCHMARK(BM_UriRoundTrip)->Unit(benchmark::kMillisecond);

void BM_QUrlRoundTrip(benchmark::State &state)
{
    const std::vector<QString> &all = addresses();
    for (auto _ : state) {
        for (const QString &text : all) {
            const QUrl first(text, QUrl::TolerantMode);
            const QUrl second(first.toString(), QUrl::TolerantMode);
            benchmark::DoNotOptimize(second.isValid());
        }
    }
    setItems(state);
}
BENCHMARK(BM_QUrlRoundTrip)->Unit(benchmark::kMillisecond);

void BM_UriEncode(benchmark::State &state)
{
    // Parsing happens before the timed loop, so only toEncoded() is measured.
    std::vector<Uri> parsed;
    parsed.reserve(addresses().size());
    for (const QString &text : addresses())
        parsed.push_back(*Uri::parse(text));
    for (auto _ : state) {
        for (const Uri &u : parsed)
            benchmark::DoNotOptimize(u.toEncoded());
    }
    setItems(state);
}
BENCHMARK(BM_UriEncode)->Unit(benchmark::kMillisecond);

std::size_t heapInUse()
{
    // glibc's counters: uordblks is the bytes handed out from the arena, and hblkhd is the bytes
    // in blocks served by mmap. Large blocks such as the vectors' buffers land in the second.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap kept per address once the playlist text it came from is gone: the values hold the only
// references to their text.
template <typename Value, typename Make>
void measureHeap(benchmark::State &state, Make make)
{
    for (auto _ : state) {
        std::vector<Value> values;
        // Taken while `values` is still empty, so its reserve counts too. Each figure is
        // sizeof(Value) plus whatever heap the value points to.
        const std::size_t before = heapInUse();
        {
            // The texts are destroyed when this scope ends, before `after` is read. A QString copy
            // shares its data, so BM_TextHeap measures the text itself.
            const std::vector<QString> texts = playlistAddresses();
            values.reserve(texts.size());
            for (const QString &text : texts)
                values.push_back(make(text));
        }
        const std::size_t after = heapInUse();
        // For example, 40,000,000 bytes of growth over 400,000 values gives 100 bytes per address.
        state.counters["heap_bytes_per_address"] = double(after - before) / double(values.size());
        state.counters["value_size"] = double(sizeof(Value));
        benchmark::DoNotOptimize(values.data());
    }
}

void BM_TextHeap(benchmark::State &state)
{
    measureHeap<QString>(state, [](const QString &text) { return text; });
}
// One iteration is enough: the figure is memory, and each iteration regenerates the whole list.
BENCHMARK(BM_TextHeap)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UriHeap(benchmark::State &state)
{
    measureHeap<Uri>(state, [](const QString &text) { return *Uri::parse(text); });
}
BENCHMARK(BM_UriHeap)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QUrlHeap(benchmark::State &state)
{
    measureHeap<QUrl>(state, [](const QString &text) { return QUrl(text, QUrl::TolerantMode); });
}
BENCHMARK(BM_QUrlHeap)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
