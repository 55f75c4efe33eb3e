// The home page over a stored catalogue of 200,000 movies, series and channels, each figure from
// fresh processes of the program (ui_bench.cpp starts them and times them by its rule): the start
// to the first frame that shows the home page's first row of cards, and a word typed into the
// global search to the frame that shows the first row of its results, from the last key and
// from the end of the typing pause. Runs on a display, beside ui_bench.cpp.
#include "ui_bench.h"

#include "core/models/media_item.h"
#include "core/util/clock.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using child_process::Pairs;
using child_process::Run;

namespace {

constexpr int kMovies = 110'000;
constexpr int kSeries = 50'000;
constexpr int kChannels = 40'000;

// Names made of a few common words, so that searches find many hits as in a real catalogue.
const QStringList kWords = {u"noche"_s, u"amor"_s,   u"ciudad"_s,   u"guerra"_s, u"casa"_s,  u"sombra"_s,
                            u"rojo"_s,  u"último"_s, u"viaje"_s,    u"mar"_s,    u"fuego"_s, u"tiempo"_s,
                            u"reino"_s, u"lobo"_s,   u"silencio"_s, u"verano"_s};
const QStringList kGenres = {u"Drama"_s, u"Acción, Aventura"_s, u"Comedia"_s, u"Crimen / Drama"_s,
                             u"Terror"_s};

PlaylistContent homeCatalogue()
{
    PlaylistContent content;
    const QString logos = ui_bench::logoBase();
    int n = 0;
    const auto make = [&](MediaKind kind, int count, const QString &category) {
        QList<MediaItem> items;
        items.reserve(count);
        for (int i = 0; i < count; ++i, ++n) {
            MediaItemFields f;
            f.kind = kind;
            f.streamID = QString::number(n);
            f.id = wireString(kind) + u'-' + f.streamID;
            f.name = kWords[n % kWords.size()] + u' ' + kWords[(n / 7) % kWords.size()] + u' ' +
                     QString::number(i);
            f.categoryID = category + QString::number(i % 50);
            f.logo = Uri::parse(logos + u"/logo/"_s + f.streamID + u".png"_s);
            if (kind != MediaKind::live) {
                f.addedAt = 1'600'000'000.0 + (n * 7919 % 100'000'000);
                f.rating = (n % 90) / 10.0;
                f.genre = kGenres[n % kGenres.size()];
                f.year = QString::number(1970 + n % 55);
                f.plot = u"Una historia de "_s + kWords[n % kWords.size()] + u" y de "_s +
                         kWords[(n / 3) % kWords.size()];
            }
            items.append(MediaItem(f));
        }
        QList<MediaCategory> categories;
        for (int c = 0; c < 50; ++c) {
            MediaCategory group;
            group.id = category + QString::number(c);
            group.name = (c == 0 ? (kind == MediaKind::series ? u"Series 2025"_s : u"Estrenos 2025"_s)
                                 : u"Grupo "_s + QString::number(c));
            group.kind = kind;
            categories.append(group);
        }
        content.setItems(kind, items);
        content.setCategories(kind, categories);
    };
    make(MediaKind::movie, kMovies, u"m"_s);
    make(MediaKind::series, kSeries, u"s"_s);
    make(MediaKind::live, kChannels, u"l"_s);
    content.rebuildCounts();
    content.setUpdatedAt(Clock::system().now());
    return content;
}

const ui_bench::DataHome &mixedHome()
{
    static const ui_bench::DataHome home = ui_bench::makeDataHome(u"mixed"_s, homeCatalogue());
    return home;
}

// One run first as a warm-up, then the program alone in fresh processes.
template <typename Figures>
void runs(benchmark::State &state, const std::string &task, Figures &&figures)
{
    if (!ui_bench::succeeded(state, ui_bench::runProgram(task, mixedHome()), "the program"))
        return;
    for (auto _ : state) {
        const Run program = ui_bench::runProgram(task, mixedHome());
        if (!ui_bench::succeeded(state, program, "the program"))
            return;
        state.SetIterationTime(figures(program) / 1000);
    }
}

void BM_HomeFirstRows200k(benchmark::State &state)
{
    Pairs time, resident;
    runs(state, "startup", [&](const Run &p) {
        time.add(ui_bench::msSinceStart(p, "cards_frame_ns"), 0);
        resident.add(p.figure("resident_kB") / 1024, 0);
        return time.a.back();
    });
    ui_bench::report(state, "home, 200k mixed stored: first row of cards (ms)", "ms", time, false);
    ui_bench::report(state, "resident memory after start-up, 200k mixed stored (MiB)", "resident_MiB",
                     resident, false);
}

void BM_HomeSearchKeystroke200k(benchmark::State &state)
{
    Pairs pause, key;
    runs(state, "home-search", [&](const Run &p) {
        pause.add(p.figure("pause_to_frame_ms"), 0);
        key.add(p.figure("key_to_frame_ms"), 0);
        return pause.a.back();
    });
    ui_bench::report(state, "home search in 200k mixed: end of the pause to frame (ms)", "pause_ms", pause,
                     false);
    ui_bench::report(state, "home search in 200k mixed: last key to frame (ms)", "key_ms", key, false);
}

} // namespace

BENCHMARK(BM_HomeFirstRows200k)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(ui_bench::kProcesses);
BENCHMARK(BM_HomeSearchKeystroke200k)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(ui_bench::kProcesses);
