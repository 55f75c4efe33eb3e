// Rewrites one data file over and over until killed: the crash-safety test kills it at random
// moments and checks what is left on disk, and two of them on one file show whether writers of
// two processes can mix it. A failed write is counted on stderr and the next one goes on.
//   palimor_test_file_writer <folder> <name> <payload bytes> <first generation>

#include "core/data/directory_json_files.h"
#include "core/util/json.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<> rewriteForever(DirectoryJsonFiles files, QString name, qsizetype size, qint64 first)
{
    for (qint64 generation = first;; ++generation) {
        json::Object o;
        o.emplace("generation", generation);
        // The payload repeats one letter that depends on the generation, so a mixed file shows.
        const char letter = char('a' + generation % 26);
        o.emplace("payload", json::String(size_t(size), letter));
        try {
            co_await files.write(name, json::Value(std::move(o)));
        } catch (const FileStoreError &e) {
            std::fprintf(stderr, "write failed: %s\n", e.what());
        }
        if (generation == first) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    DirectoryJsonFiles files(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    const qsizetype size = QByteArray(argv[3]).toLongLong();
    const qint64 first = QByteArray(argv[4]).toLongLong();
    QTimer::singleShot(0, &app, [&] { (void)rewriteForever(files, name, size, first); });
    return app.exec();
}
