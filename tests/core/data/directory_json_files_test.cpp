#include "core/data/directory_json_files.h"

#include "core/util/json.h"
#include "core/util/json_writer.h"

#include "support/file_modes.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using test_support::runTask;

namespace {

json::Value v(const char *jsonText)
{
    return *json::parse(QByteArray(jsonText));
}

class FileStoreTest : public ::testing::Test
{
protected:
    test_support::TempDir dir;
    // A folder that does not exist yet: writing creates it.
    DirectoryJsonFiles files{QDir(dir.path()).filePath(QStringLiteral("data/PalimorDURUPlayer"))};

    QString folder() const { return files.folder(); }
};

TEST_F(FileStoreTest, ReadsWhatWasWritten)
{
    EXPECT_FALSE(runTask(files.read(QStringLiteral("never.json"))).has_value());
    const json::Value value = v(R"({"b":[1,2.5,"tres",null,true],"a":{"x":"\u00f1"}})");
    runTask(files.write(QStringLiteral("settings.json"), value));
    EXPECT_EQ(runTask(files.read(QStringLiteral("settings.json"))), value);
    QFile f(QDir(folder()).filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(R"({"b":[1,2.5,"tres",null,true],"a":{"x":"ñ"}})"))
        << "compact, in order";
}

TEST_F(FileStoreTest, DamagedFilesReadAsNothing)
{
    QDir().mkpath(folder());
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"truncated", QByteArray("{\"a\":")},
        {"empty", QByteArray()},
        {"byte-order mark", QByteArray("\xEF\xBB\xBF{\"a\":1}")},
        {"not JSON", QByteArray("hello")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(QDir(folder()).filePath(QStringLiteral("x.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_FALSE(runTask(files.read(QStringLiteral("x.json"))).has_value());
    }
    // Invalid UTF-8 inside a string is repaired, not refused.
    QFile f(QDir(folder()).filePath(QStringLiteral("x.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[\"a\xFF\"]");
    f.close();
    const auto repaired = runTask(files.read(QStringLiteral("x.json")));
    ASSERT_TRUE(repaired.has_value());
    EXPECT_EQ(repaired->as_array()[0].as_string(), "a\xEF\xBF\xBD");
}

TEST_F(FileStoreTest, LargeFilesTakeTheWorkerPathWithTheSameResult)
{
    json::Array list;
    for (int i = 0; i < 12000; ++i)
        list.emplace_back(json::Object{{"id", i}, {"name", "Canal n\u00famero " + std::to_string(i)}});
    const json::Value value(std::move(list));
    runTask(files.write(QStringLiteral("cache-big.json"), value));
    const QFileInfo info(QDir(folder()).filePath(QStringLiteral("cache-big.json")));
    ASSERT_GT(info.size(), DirectoryJsonFiles::kInPlaceLimit);
    EXPECT_EQ(runTask(files.read(QStringLiteral("cache-big.json"))), value);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("cache-big.json")})
        << "no temporary file is left";

    // readWith runs its consumer on the worker for such a file and reports what it read.
    size_t count = 0;
    EXPECT_TRUE(runTask(files.readWith(QStringLiteral("cache-big.json"),
                                       [&count](const json::Value &doc) { count = doc.as_array().size(); })));
    EXPECT_EQ(count, 12000u);
    EXPECT_FALSE(runTask(files.readWith(QStringLiteral("missing.json"), [](const json::Value &) {})));
}

// A reader that lets go of what it read through can still read it again: the text stays the file's.
TEST_F(FileStoreTest, TextLetGoAsReadThroughReadsTheSameAgain)
{
    QDir().mkpath(folder());
    QByteArray bytes;
    for (int i = 0; bytes.size() < 600'000; ++i)
        bytes += "{\"id\":\"" + QByteArray::number(i) + "\",\"name\":\"Canal\"},";
    QFile f(QDir(folder()).filePath(QStringLiteral("cache-text.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    for (const qsizetype from : {qsizetype(0), qsizetype(4097), bytes.size() / 2}) {
        SCOPED_TRACE(from);
        QByteArray again;
        const bool read = runTask(files.readTextWith(
            QStringLiteral("cache-text.json"),
            [&](QByteArrayView text, const JsonFileStore::ReadThrough &readThrough) {
                readThrough(text.sliced(from, text.size() / 3));
                readThrough(text.sliced(text.size() - 10)); // the end, within one page
                again = text.toByteArray();
                return true;
            }));
        EXPECT_TRUE(read);
        EXPECT_TRUE(again == bytes);
    }
}

TEST_F(FileStoreTest, DeleteNeverFails)
{
    runTask(files.remove(QStringLiteral("missing.json")));
    runTask(files.write(QStringLiteral("a.json"), v("[1]")));
    runTask(files.remove(QStringLiteral("a.json")));
    EXPECT_FALSE(runTask(files.read(QStringLiteral("a.json"))).has_value());
}

TEST_F(FileStoreTest, OnlyPlainNamesAreAccepted)
{
    dir.writeFile(QStringLiteral("outside.json"), "[1]");
    const char *bad[] = {"../outside.json", "sub/x.json", "..", ".", "", "a\\b.json", "/etc/passwd"};
    for (const char *name : bad) {
        SCOPED_TRACE(name);
        const QString n = QString::fromLatin1(name);
        EXPECT_FALSE(DirectoryJsonFiles::isPlainName(n));
        EXPECT_THROW(runTask(files.write(n, v("[2]"))), FileStoreError);
        EXPECT_FALSE(runTask(files.read(n)).has_value());
        runTask(files.remove(n));
    }
    EXPECT_FALSE(DirectoryJsonFiles::isPlainName(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
    EXPECT_TRUE(dir.exists(QStringLiteral("outside.json"))) << "nothing outside the folder was touched";
    EXPECT_EQ(dir.readFile(QStringLiteral("outside.json")), QByteArray("[1]"));
    EXPECT_TRUE(DirectoryJsonFiles::isPlainName(QStringLiteral("cache-4f1c.json")));
    EXPECT_TRUE(DirectoryJsonFiles::isPlainName(QStringLiteral("my list..m3u")));
}

TEST_F(FileStoreTest, WriteFailureKeepsTheOldFile)
{
    // A file whose name leaves no room for its temporary file's (255 bytes at most) cannot be
    // written; the one there stays.
    const QString name = QString(248, u'a') + QStringLiteral(".json");
    dir.writeFile(QStringLiteral("data/PalimorDURUPlayer/") + name, "[1]");
    EXPECT_THROW(runTask(files.write(name, v("[2]"))), FileStoreError);
    EXPECT_EQ(runTask(files.read(name)), v("[1]"));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{name}) << "no temporary file is left";
}

// Writes of one name queued without waiting land in order: the last one wins, and none of them
// interleave (each would otherwise truncate the shared temporary file under the other).
TEST_F(FileStoreTest, WritesOfOneNameDoNotOverlap)
{
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 20; ++i) {
        json::Array big;
        for (int k = 0; k < 20000; ++k)
            big.emplace_back(i);
        // "cache-" names are encoded on the worker, so the writes really run concurrently.
        writes.push_back(files.write(QStringLiteral("cache-order.json"), json::Value(std::move(big))));
    }
    DirectoryJsonFiles second(folder()); // another instance on the same folder shares the queue
    writes.push_back(second.write(QStringLiteral("cache-order.json"), v("[\"last\"]")));
    for (auto &w : writes)
        runTask(std::move(w));
    EXPECT_EQ(runTask(files.read(QStringLiteral("cache-order.json"))), v("[\"last\"]"));
}

// The data folder holds the user's history and caches: the folder a write creates and every file
// it writes are the user's alone, a leftover temporary file of an earlier version included.
TEST_F(FileStoreTest, FilesAndTheFolderAreTheUsersAlone)
{
    test_support::UsualUmask umask;
    runTask(files.write(QStringLiteral("settings.json"), v("{}")));
    EXPECT_EQ(test_support::modeOf(folder()), "0700");
    EXPECT_EQ(test_support::modeOf(QFileInfo(folder()).path()), "0755") << "a parent is made as usual";

    const QString leftover = QDir(folder()).filePath(QStringLiteral("recents.json.tmp"));
    QFile old(leftover);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    test_support::setMode(leftover, 0644);
    // A catalogue cache goes through the worker; the others are encoded in place.
    for (const QString &name : {QStringLiteral("recents.json"), QStringLiteral("cache-abc.json")}) {
        SCOPED_TRACE(name.toStdString());
        runTask(files.write(name, v("[1]")));
        EXPECT_EQ(test_support::modeOf(QDir(folder()).filePath(name)), "0600");
    }
}

TEST_F(FileStoreTest, CatalogueFileName)
{
    EXPECT_EQ(DataFiles::catalog(QStringLiteral("abc")), QStringLiteral("cache-abc.json"));
}

// A child process rewrites a large file in a loop and is killed at random moments: the file
// must always read as one complete generation, never as nothing or as a mix.
TEST_F(FileStoreTest, SurvivesBeingKilledMidWrite)
{
    const QString name = QStringLiteral("cache-crash.json");
    constexpr int payload = 400000;
    constexpr int rounds = 150;
    QDir().mkpath(folder());
    int roundsThatWrote = 0;
    for (int round = 0; round < rounds; ++round) {
        // Every round writes generations of its own, so what it left can be told apart.
        const qint64 first = qint64(round) * 1000 + 1;
        QProcess child;
        child.start(QStringLiteral(PALIMOR_TEST_FILE_WRITER),
                    {folder(), name, QString::number(payload), QString::number(first)});
        ASSERT_TRUE(child.waitForStarted(5000));
        if (round == 0) {
            ASSERT_TRUE(child.waitForReadyRead(10000)) << "the writer never finished its first write";
        }
        QThread::usleep(QRandomGenerator::global()->bounded(40000));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(5000));

        const auto value = runTask(files.read(name));
        ASSERT_TRUE(value.has_value()) << "round " << round << ": the file was missing or damaged";
        const auto &o = value->as_object();
        const std::int64_t generation = o.at("generation").as_int64();
        const auto &text = o.at("payload").as_string();
        ASSERT_EQ(text.size(), size_t(payload));
        const char letter = char('a' + generation % 26);
        ASSERT_EQ(std::string_view(text).find_first_not_of(letter), std::string_view::npos);
        ASSERT_LT(generation, first + 1000) << "no generation from a later round";
        if (generation >= first)
            ++roundsThatWrote;
    }
    // Kills land both before and after a round's first complete write.
    EXPECT_GT(roundsThatWrote, 0);
}

// Two processes rewrite one file as fast as they can (two copies of the program on one data
// folder): whenever it is read, the file is one whole document of one of them.
TEST_F(FileStoreTest, TwoWritingProcessesNeverMixAFile)
{
    const QString name = QStringLiteral("recents.json");
    constexpr int payload = 300000;
    QDir().mkpath(folder());
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        // Generations 1... and 1,000,000,001...: each document tells its writer.
        writers[i].start(
            QStringLiteral(PALIMOR_TEST_FILE_WRITER),
            {folder(), name, QString::number(payload), QString::number(qint64(i) * 1'000'000'000 + 1)});
        ASSERT_TRUE(writers[i].waitForStarted(5000));
        ASSERT_TRUE(writers[i].waitForReadyRead(10000)) << "writer " << i << " never finished a write";
    }
    const QString path = QDir(folder()).filePath(name);
    int fromEach[2] = {0, 0};
    int damaged = 0;
    for (int read = 0; read < 1500; ++read) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the file went missing";
        const QByteArray bytes = f.readAll();
        const auto value = json::parse(bytes);
        const json::Object *o = value && value->is_object() ? &value->as_object() : nullptr;
        const json::Value *generation = o ? o->if_contains("generation") : nullptr;
        const json::Value *text = o ? o->if_contains("payload") : nullptr;
        if (!generation || !generation->is_int64() || !text || !text->is_string()) {
            ++damaged;
            continue;
        }
        const char letter = char('a' + generation->as_int64() % 26);
        const std::string_view chars = text->as_string();
        if (chars.size() != size_t(payload) || chars.find_first_not_of(letter) != std::string_view::npos) {
            ++damaged;
            continue;
        }
        ++fromEach[generation->as_int64() > 1'000'000'000 ? 1 : 0];
    }
    for (QProcess &writer : writers) {
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished(5000);
        EXPECT_EQ(writer.readAllStandardError().toStdString(), "") << "a write failed";
    }
    EXPECT_EQ(damaged, 0) << "reads of a mixed or partial document";
    EXPECT_GT(fromEach[0], 0);
    EXPECT_GT(fromEach[1], 0);
}

// Writes cut short leave temporary files behind; start-up clears them, and nothing else.
TEST_F(FileStoreTest, LeftoverTemporariesAreClearedAndNothingElse)
{
    runTask(files.write(QStringLiteral("recents.json"), v("[1]")));
    const QStringList leftovers = {QStringLiteral("recents.json.tmp-a1B2c3"),
                                   QStringLiteral("cache-x.json.tmp-ZZZZZZ"),
                                   QStringLiteral("settings.json.tmp")};
    // A copy of a local playlist may be called anything with an extension.
    const QStringList kept = {QStringLiteral("recents.json"), QStringLiteral("0b7f.tmp"),
                              QStringLiteral("0b7f.tmp-abcdef"), QStringLiteral("lista.json.tmp-abc"),
                              QStringLiteral("notes.txt.tmp-abcdef")};
    for (const QString &n : leftovers + kept.mid(1)) {
        QFile f(QDir(folder()).filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(DirectoryJsonFiles::removeLeftoverTemporaries(folder()), leftovers.size());
    QStringList left = QDir(folder()).entryList(QDir::Files);
    QStringList expected = kept;
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(runTask(files.read(QStringLiteral("recents.json"))), v("[1]"));
}

} // namespace
