// One measured reading in a process of its own, started by palimor-process-bench: the readers'
// part of the program alone (its core library and its allocator), memory fresh from the system.
//
//   palimor-cold-read playlist <folder> <file>   a stored playlist file loaded into its catalogue
//   palimor-cold-read playlist-address <address> a list address downloaded into its catalogue
//   palimor-cold-read xtream <server> <user> <password>
//                                                an Xtream account's catalogue loaded from its panel
//   palimor-cold-read catalogue <folder> <id>    a stored catalogue cache read back
//
// A list the loader refuses (more entries than a catalogue may hold, an answer beyond its limits)
// ends the process normally with refused=1 among its figures: the peak memory is the figure.
#include "cold_support.h"

#include "core/catalog/catalog_loader.h"
#include "core/data/directory_json_files.h"
#include "core/data/user_data.h"
#include "core/text/error_text.h"

#include "support/run_task.h"

#include <QCoreApplication>

#include <chrono>
#include <clocale>

namespace {

using cold_support::finish;
using cold_support::msSince;
using cold_support::secrets;

int load(const CatalogLoader &loader, const Playlist &p, const QString &password)
{
    QElapsedTimer t;
    t.start();
    bench_support::LoopWatch watch;
    qint64 items = 0;
    bool refused = false;
    try {
        const LoadedCatalog loaded =
            test_support::runTask(loader.load(p, password, QString()), std::chrono::minutes(5));
        items = loaded.content.totalItems();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(error_text::errorText(e)));
        refused = true;
    }
    const double ms = msSince(t);
    finish("items=" + std::to_string(items) + " refused=" + std::to_string(int(refused)) +
           " load_ms=" + std::to_string(ms) + " loop_gap_ms=" + std::to_string(watch.longestGapMs));
}

int playlist(const QString &folder, const QString &file)
{
    Playlist p;
    p.name = QStringLiteral("bench");
    p.kind = PlaylistKind::localFile;
    p.localFileName = file;
    p.format = PlaylistFormat::auto_;
    return load(CatalogLoader(catalog_loader::dataFolderReader(folder)), p, QString());
}

int playlistAddress(const QString &address)
{
    Playlist p;
    p.name = QStringLiteral("bench");
    p.kind = PlaylistKind::remoteUrl;
    p.sourceURLString = address;
    p.format = PlaylistFormat::auto_;
    return load(CatalogLoader(catalog_loader::dataFolderReader(QString())), p, QString());
}

int xtream(const QString &server, const QString &user, const QString &password)
{
    Playlist p;
    p.name = QStringLiteral("bench");
    p.kind = PlaylistKind::xtream;
    p.serverURL = server;
    p.username = user;
    return load(CatalogLoader(catalog_loader::dataFolderReader(QString())), p, password);
}

int catalogue(const QString &folder, const QString &id)
{
    UserData store(std::make_shared<DirectoryJsonFiles>(folder), secrets());
    QElapsedTimer t;
    t.start();
    bench_support::LoopWatch watch;
    const auto loaded = test_support::runTask(store.loadCatalog(id), std::chrono::minutes(5));
    const double ms = msSince(t);
    finish("items=" + std::to_string(loaded ? loaded->totalItems() : 0) + " load_ms=" + std::to_string(ms) +
           " loop_gap_ms=" + std::to_string(watch.longestGapMs));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == u"playlist" && args.size() == 3)
        return playlist(args[1], args[2]);
    if (mode == u"playlist-address" && args.size() == 2)
        return playlistAddress(args[1]);
    if (mode == u"xtream" && args.size() == 4)
        return xtream(args[1], args[2], args[3]);
    if (mode == u"catalogue" && args.size() == 3)
        return catalogue(args[1], args[2]);
    std::fprintf(stderr, "usage: palimor-cold-read playlist|playlist-address|xtream|catalogue ...\n");
    return 2;
}
