#include "core/util/private_files.h"

#include "support/file_modes.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using test_support::modeOf;
using test_support::setMode;

namespace {

TEST(PrivateFiles, MakeFolderMakesOnlyTheFolderPrivate)
{
    test_support::UsualUmask umask;
    test_support::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("a/b/Data"));
    ASSERT_TRUE(private_files::makeFolder(folder));
    EXPECT_EQ(modeOf(folder), "0700");
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("a/b"))), "0755");

    // One that is there is left alone (start-up closes it); a file in the way is no folder.
    setMode(folder, 0750);
    EXPECT_TRUE(private_files::makeFolder(folder));
    EXPECT_EQ(modeOf(folder), "0750");
    dir.writeFile(QStringLiteral("file"), "x");
    EXPECT_FALSE(private_files::makeFolder(dir.filePath(QStringLiteral("file"))));
}

// Every level is walked; a link is neither changed nor followed, so a folder it points at keeps
// its files as they were; paths that are not there are passed over.
TEST(PrivateFiles, TightenWalksEveryLevelButNoLink)
{
    test_support::TempDir dir;
    test_support::TempDir outside;
    outside.writeFile(QStringLiteral("theirs.txt"), "x");
    dir.writeFile(QStringLiteral("root/one/two/three/deep.json"), "{}");
    dir.writeFile(QStringLiteral("root/mine.json"), "{}");
    dir.writeFile(QStringLiteral("single.json"), "{}");
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("root/one/elsewhere"))));
    const struct
    {
        QString path;
        int before;
        const char *after;
    } cases[] = {
        {dir.filePath(QStringLiteral("root")), 0777, "0700"},
        {dir.filePath(QStringLiteral("root/one")), 0755, "0700"},
        {dir.filePath(QStringLiteral("root/one/two")), 0750, "0700"},
        {dir.filePath(QStringLiteral("root/one/two/three")), 0705, "0700"},
        {dir.filePath(QStringLiteral("root/one/two/three/deep.json")), 0666, "0600"},
        {dir.filePath(QStringLiteral("root/mine.json")), 0400, "0400"},
        {dir.filePath(QStringLiteral("single.json")), 0644, "0600"},
        {outside.path(), 0755, "0755"},
        {outside.filePath(QStringLiteral("theirs.txt")), 0644, "0644"},
    };
    for (const auto &c : cases)
        setMode(c.path, c.before);

    private_files::tighten({dir.filePath(QStringLiteral("root")), dir.filePath(QStringLiteral("not-there")),
                            dir.filePath(QStringLiteral("single.json"))});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(modeOf(c.path), c.after);
    }
}

} // namespace
