#include "data/app_data_directory.h"
#include "support/file_modes.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>

using test_support::runTask;

namespace {

// A fresh home and the program's application name: in test mode Qt keeps its application
// folders under ~/.qttest, so every parent of the data folder is missing at first.
class AppDataDirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedHome = qgetenv("HOME");
        m_savedName = QCoreApplication::applicationName();
        qputenv("HOME", home.path().toLocal8Bit());
        QCoreApplication::setApplicationName(QStringLiteral("palimor-duru-player"));
    }

    void TearDown() override
    {
        qputenv("HOME", m_savedHome);
        QCoreApplication::setApplicationName(m_savedName);
    }

    test_support::TempDir home;

private:
    QByteArray m_savedHome;
    QString m_savedName;
};

TEST_F(AppDataDirectoryTest, CreatesTheFolderAndItsParents)
{
    const QString path = runTask(app_data_directory::appDataDirectory());
    EXPECT_EQ(path, home.filePath(QStringLiteral(".qttest/share/palimor-duru-player/PalimorDURUPlayer")));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// Only the user reads what the program keeps; the folders above it are made as usual.
TEST_F(AppDataDirectoryTest, TheFolderIsTheUsersAlone)
{
    test_support::UsualUmask umask;
    const QString path = runTask(app_data_directory::appDataDirectory());
    EXPECT_EQ(test_support::modeOf(path), "0700");
    EXPECT_EQ(test_support::modeOf(QFileInfo(path).path()), "0755");
}

TEST_F(AppDataDirectoryTest, KeepsAnExistingFolderAndItsFiles)
{
    const QString path = runTask(app_data_directory::appDataDirectory());
    home.writeFile(QStringLiteral(".qttest/share/palimor-duru-player/PalimorDURUPlayer/kept.json"), "{}");
    EXPECT_EQ(runTask(app_data_directory::appDataDirectory()), path);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/kept.json")));
}

TEST_F(AppDataDirectoryTest, ReportsAFolderThatCannotBeMade)
{
    home.writeFile(QStringLiteral(".qttest/share/palimor-duru-player"), "not a folder");
    EXPECT_THROW(runTask(app_data_directory::appDataDirectory()), std::runtime_error);
}

} // namespace
