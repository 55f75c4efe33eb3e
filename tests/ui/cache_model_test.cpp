#include "ui/settings/cache_model.h"

#include "data/cache_prefs.h"
#include "data/image_loader.h"
#include "ui_fixture.h"

#include "support/local_zone.h"
#include "support/wait_until.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;
using test_support::waitUntil;

namespace {

void writeBytes(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(size, 'x'));
}

struct Cache : ::testing::Test
{
    void SetUp() override
    {
        screens.open(catalogueOf({{MediaKind::movie, u"Una"_s}}));
        screens.harness.waitIdle();
        screens.storeLanguage(AppLanguage::spanish);
        // Files of their own size: the stored catalogue is replaced by a known one.
        QFile::remove(folder().filePath(DataFiles::catalog(screens.playlistId())));
        model.setServices(screens.services.get());
    }
    void TearDown() override
    {
        model.setActive(false);
        screens.harness.waitIdle();
    }

    QDir folder() const { return QDir(screens.harness.dir.path()); }
    CachePrefs &prefs() { return screens.controller().prefs(); }

    // Shows the page and waits for its first measurement.
    void show()
    {
        QSignalSpy measured(&model, &CacheModel::measuredOnce);
        model.setActive(true);
        ASSERT_TRUE(waitUntil([&] { return measured.count() >= 1; }));
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    CacheModel model;
};

TEST(CacheBytes, PowersOfAThousand)
{
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1 KB"},
        {999'999, "1000 KB"},
        {1'000'000, "1.0 MB"},
        {1'250'000, "1.3 MB"},
        {500'000'000, "500.0 MB"},
        {1'000'000'000, "1.00 GB"},
        {5'000'000'000, "5.00 GB"},
    };
    for (const auto &[n, text] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CacheModel::bytes(n), QString::fromUtf8(text));
    }
}

TEST_F(Cache, BeforeTheFirstMeasurement)
{
    EXPECT_FALSE(model.measured());
    EXPECT_EQ(model.usageText(), u"0 B de 500.0 MB"_s);
    EXPECT_TRUE(model.weights().isEmpty()) << "one grey bar";
    EXPECT_EQ(model.legend(),
              (QStringList{u"Carátulas · 0 B"_s, u"Catálogo · 0 B"_s, u"Datos de títulos · 0 B"_s}));
    EXPECT_EQ(model.dataFolder(), QString());
}

// Catalogue caches and any other "cache-" file count as catalogue, the film database's file as
// title data, the artwork from the loader; nothing in subfolders counts.
TEST_F(Cache, WhatCountsAsWhat)
{
    writeBytes(folder().filePath(u"cache-otra.json"_s), 3'000);
    writeBytes(folder().filePath(u"cache-vieja.bin"_s), 2'000);
    writeBytes(folder().filePath(u"tmdb-cache.json"_s), 5'000);
    writeBytes(folder().filePath(u"playlists-copy.m3u"_s), 7'000);
    writeBytes(folder().filePath(u"Downloads/cache-movie.mp4"_s), 9'000);
    writeBytes(QDir(screens.harness.images.directory()).filePath(u"pic"_s), 10'000);

    show();
    ASSERT_TRUE(model.measured());
    EXPECT_EQ(model.usage()->catalogue, 5'000);
    EXPECT_EQ(model.usage()->titleData, 5'000);
    EXPECT_EQ(model.usage()->artwork, 10'000);
    EXPECT_EQ(model.dataFolder(), screens.harness.dir.path());
    EXPECT_EQ(model.usageText(), u"20 KB de 500.0 MB"_s);
    EXPECT_EQ(model.weights(), (QVariantList{500, 250, 250}));
    EXPECT_EQ(model.filled(), 1) << "20 KB of 500 MB";
    EXPECT_EQ(model.legend(),
              (QStringList{u"Carátulas · 10 KB"_s, u"Catálogo · 5 KB"_s, u"Datos de títulos · 5 KB"_s}));

    // The copy button puts the folder on the clipboard.
    model.copyDataFolder();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), screens.harness.dir.path());
}

// The bar stands for the limit: the caches fill the share of it that the text beside it says.
TEST(CacheBar, FillsTheShareOfTheLimitTheCachesTake)
{
    struct Case
    {
        qint64 total, limit;
        int filled;
    };
    const Case cases[] = {
        {0, 500'000'000, 0},
        {8'500'000, 500'000'000, 17},
        {250'000'000, 500'000'000, 500},
        {500'000'000, 500'000'000, 1000},
        // Over the limit until the next cleaning: full, not past the end.
        {730'000'000, 500'000'000, 1000},
        // A few bytes still show.
        {10, 500'000'000, 1},
        {6'000'000'000'000, 5'000'000'000, 1000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CacheModel::filledShare(c.total, c.limit), c.filled) << c.total << " of " << c.limit;
}

TEST_F(Cache, MeasuresAgainOnEveryTickWhileShown)
{
    model.setIntervalMs(20);
    show();
    EXPECT_EQ(model.usage()->catalogue, 0);
    writeBytes(folder().filePath(u"cache-nueva.json"_s), 4'000);
    EXPECT_TRUE(waitUntil([&] { return model.usage()->catalogue == 4'000; }));

    // Gone from the screen: no more measuring, and one already under way is dropped.
    model.setActive(false);
    writeBytes(folder().filePath(u"cache-más.json"_s), 4'000);
    test_support::spinFor(100ms);
    EXPECT_EQ(model.usage()->catalogue, 4'000);
}

TEST_F(Cache, AFailingMeasurementKeepsTheLastValues)
{
    writeBytes(folder().filePath(u"cache-x.json"_s), 1'500);
    model.setIntervalMs(20);
    show();
    ASSERT_EQ(model.usage()->catalogue, 1'500);
    // A folder that is not there: the values stay.
    Screens other;
    UiServices::Inputs inputs;
    inputs.controller = other.harness.controller.get();
    inputs.images = &other.harness.images;
    inputs.dataFolder = folder().filePath(u"no-existe"_s);
    AppServices missing(inputs);
    CacheModel elsewhere;
    elsewhere.setServices(&missing);
    QSignalSpy measured(&elsewhere, &CacheModel::measuredOnce);
    elsewhere.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return measured.count() >= 1; }));
    EXPECT_FALSE(elsewhere.measured());
    elsewhere.setActive(false);
}

TEST_F(Cache, TheLimitStepsByAHundredWithinItsRange)
{
    std::vector<QString> texts;
    while (model.canLowerLimit()) {
        model.stepLimit(-1);
        texts.push_back(model.limitText());
    }
    EXPECT_EQ(texts, (std::vector<QString>{u"400.0 MB"_s, u"300.0 MB"_s, u"200.0 MB"_s, u"100.0 MB"_s}));
    EXPECT_EQ(prefs().limitMB(), 100);
    model.stepLimit(-1);
    EXPECT_EQ(prefs().limitMB(), 100);
    screens.harness.waitIdle();
    EXPECT_EQ(screens.harness.images.maxBytes(), 100'000'000) << "the loader has the new limit";

    prefs().setLimitMB(4'900);
    model.stepLimit(1);
    EXPECT_EQ(model.limitText(), u"5.00 GB"_s);
    EXPECT_FALSE(model.canRaiseLimit());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder().filePath(CachePrefs::kFileName)); }));
}

TEST_F(Cache, TheAutomaticCleaningRow)
{
    test_support::LocalZone zone("UTC0");
    const auto labels = [&] {
        QStringList out;
        for (const QVariant &entry : model.intervals())
            out.append(entry.toMap().value(u"label"_s).toString());
        return out;
    };
    EXPECT_EQ(labels(),
              (QStringList{u"Nunca"_s, u"Cada día"_s, u"Cada semana"_s, u"Cada 15 días"_s, u"Cada mes"_s}));
    model.setInterval(int(CacheInterval::never));
    EXPECT_EQ(prefs().interval(), CacheInterval::never);
    EXPECT_EQ(model.autoDetail(), u"Solo se libera cuando tú lo pidas."_s);

    // Daily after a cleaning on 1 May 2024 names the day after.
    prefs().setLastCleaned(Instant::fromSeconds(1714564800)); // 2024-05-01 12:00 UTC
    model.setInterval(int(CacheInterval::daily));
    EXPECT_EQ(model.autoDetail(), u"Próxima limpieza: 2 may 2024."_s);

    // The menu speaks the interface's language; the date keeps its Spanish month.
    screens.storeLanguage(AppLanguage::english);
    EXPECT_EQ(labels(), (QStringList{u"Never"_s, u"Every day"_s, u"Every week"_s, u"Every 15 days"_s,
                                     u"Every month"_s}));
    EXPECT_EQ(model.autoDetail(), u"Next cleaning: May 2, 2024."_s);
}

TEST_F(Cache, CleaningOnDemand)
{
    writeBytes(QDir(screens.harness.images.directory()).filePath(u"pic"_s), 10'000);
    writeBytes(folder().filePath(u"tmdb-cache.json"_s), 5'000);
    show();
    const auto clean = [&](CacheModel::Cleaning what) {
        QSignalSpy cleaned(&model, &CacheModel::cleaned);
        model.clean(what);
        EXPECT_TRUE(waitUntil([&] { return cleaned.count() == 1; }));
        screens.harness.waitIdle();
    };

    clean(CacheModel::Artwork);
    EXPECT_TRUE(waitUntil([&] { return model.usage()->artwork == 0; }));
    EXPECT_EQ(prefs().lastCleaned(), std::nullopt) << "only a full cleaning counts as one";

    clean(CacheModel::Catalogue);
    EXPECT_EQ(prefs().lastCleaned(), std::nullopt);
    EXPECT_EQ(screens.harness.reads(screens.playlist), 1) << "the selected playlist is loaded again";

    clean(CacheModel::Everything);
    EXPECT_EQ(prefs().lastCleaned(), screens.harness.clock.now());
    clean(CacheModel::Everything); // twice is harmless
    EXPECT_TRUE(model.measured());
}

// "Todo" runs every cleaning whatever became of the ones before it, tells the user at the end
// what could not be cleaned, and still records the run as the last cleaning.
TEST_F(Cache, EveryCleaningRunsAndTheFailuresAreToldTogether)
{
    // An artwork folder that cannot be listed (a link to itself) and a title-data file that cannot
    // be deleted (a folder with something in it).
    const QString images = screens.harness.images.directory();
    ASSERT_TRUE(QDir(images).removeRecursively());
    ASSERT_TRUE(QFile::link(images, images));
    ASSERT_TRUE(QDir().mkpath(folder().filePath(u"tmdb-cache.json/kept"_s)));
    show();
    QSignalSpy messages(&model, &CacheModel::message);
    QSignalSpy cleaned(&model, &CacheModel::cleaned);
    const auto clean = [&](CacheModel::Cleaning what) {
        const int before = cleaned.count();
        model.clean(what);
        EXPECT_TRUE(waitUntil([&] { return cleaned.count() == before + 1; }));
        screens.harness.waitIdle();
    };
    const int reads = screens.harness.reads(screens.playlist);

    clean(CacheModel::Everything);
    EXPECT_EQ(screens.harness.reads(screens.playlist), reads + 1) << "the catalogue was cleaned all the same";
    EXPECT_EQ(prefs().lastCleaned(), screens.harness.clock.now());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), u"No se pudo limpiar: Carátulas, Datos de títulos."_s);

    // One cleaning on its own tells its failure too, in the interface's language.
    screens.storeLanguage(AppLanguage::english);
    clean(CacheModel::Artwork);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.at(1).at(0).toString(), u"Couldn't clean: Artwork."_s);

    // Once nothing stands in the way, the user is told what was done: a catalogue cleaning, red in
    // the menu, never passes without a word.
    ASSERT_TRUE(QFile::remove(images));
    ASSERT_TRUE(QDir(folder().filePath(u"tmdb-cache.json"_s)).removeRecursively());
    clean(CacheModel::Everything);
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.at(2).at(0).toString(),
              u"Cache cleared. The playlist is being fetched from the server again."_s);
    screens.storeLanguage(AppLanguage::spanish);
    clean(CacheModel::Catalogue);
    ASSERT_EQ(messages.count(), 4);
    EXPECT_EQ(messages.at(3).at(0).toString(),
              u"Catálogo borrado. La lista se vuelve a pedir al servidor."_s);
}

} // namespace
