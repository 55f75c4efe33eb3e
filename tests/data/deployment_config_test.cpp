/*
 * Checks DeploymentConfig, which parses a JSON object of service addresses, keys and resolver
 * addresses, rejects values it cannot use, and locates its file relative to the program's folder.
 * fromJson throws DeploymentConfigError on bad input. load() on a missing file gives a config with
 * everything empty, and pathFor() chooses between a copy beside the program and the installed
 * copy.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/deployment_config.h"
#include "support/qt_printers.h"
#include "support/temp_dir.h"

TEST(DeploymentConfig, ReadsEveryValue)
{
    // The key " k " is trimmed to "k". Resolver entries are kept as written, including ports and a
    // bracketed IPv6 address with a port, and an empty download site stays empty.
    const auto c = DeploymentConfig::fromJson(R"({"webServiceBase":"https://svc.example/","downloadSite":"",
        "syncAccountCode":"abc","tmdbApiKey":" k ","tmdbApiBase":"https://api.example/3",
        "tmdbImageBase":"https://img.example/t/p/","dohResolvers":["1.1.1.1","8.8.8.8:443","[2606:4700::1111]:8443"],
        "trailerSite":"https://video.example/watch?v="})");
    EXPECT_EQ(c.webServiceBase, QStringLiteral("https://svc.example/"));
    EXPECT_EQ(c.syncAccountCode, QStringLiteral("abc"));
    EXPECT_EQ(c.tmdbApiKey, QStringLiteral("k"));
    EXPECT_EQ(c.dohResolvers, (QList<QString>{QStringLiteral("1.1.1.1"), QStringLiteral("8.8.8.8:443"),
                                              QStringLiteral("[2606:4700::1111]:8443")}));
    EXPECT_TRUE(c.downloadSite.isEmpty());
}

TEST(DeploymentConfig, RejectsWhatCannotBeUsed)
{
    // The rows cover a non-object, unparsable text, a key of the wrong JSON type and resolvers
    // given as one string. They also cover a resolver that is a name, not an address, ports 0 and
    // 99999, an unbracketed IPv6 address with a trailing port, and a list holding only one
    // resolver.
    const char *bad[] = {
        "[]",
        "not json",
        R"({"tmdbApiKey": 5})",
        R"({"dohResolvers": "1.1.1.1"})",
        R"({"dohResolvers": ["dns.example", "8.8.8.8", "1.0.0.1"]})",
        R"({"dohResolvers": ["1.1.1.1:0", "8.8.8.8", "1.0.0.1"]})",
        R"({"dohResolvers": ["1.1.1.1:99999", "8.8.8.8", "1.0.0.1"]})",
        R"({"dohResolvers": ["2606:4700::1111:443x", "8.8.8.8", "1.0.0.1"]})",
        R"({"dohResolvers": ["1.1.1.1"]})",
    };
    for (const char *json : bad) {
        SCOPED_TRACE(json);
        EXPECT_THROW(DeploymentConfig::fromJson(QByteArray(json)), DeploymentConfigError);
    }
}

TEST(DeploymentConfig, MissingFileSwitchesEverythingOff)
{
    test_support::TempDir dir;
    const auto c = DeploymentConfig::load(QDir(dir.path()).filePath(QStringLiteral("deployment.json")));
    EXPECT_TRUE(c.dohResolvers.isEmpty());
    EXPECT_TRUE(c.tmdbApiKey.isEmpty());
}

// The build folder has the file beside the program; an installed program finds it under its
// prefix's data folder, wherever the prefix is.
TEST(DeploymentConfig, FoundBesideTheProgramOrInItsInstalledTree)
{
    struct Case
    {
        const char *name;
        bool beside;
        bool installed;
        const char *expected;
    };
    // The installed path joins the program folder with the compiled-in relative data path.
    // cleanPath collapses any .. parts so it can be compared with what pathFor returns.
    const QString installed =
        QDir::cleanPath(QStringLiteral("bin/" PALIMOR_INSTALLED_DATA_FROM_PROGRAM "/config/deployment.json"));
    for (const Case &c :
         {Case{"build folder", true, false, "bin/config/deployment.json"},
          Case{"installed", false, true, "installed"},
          Case{"both: the one beside", true, true, "bin/config/deployment.json"},
          Case{"neither: the installed one, which reads as everything off", false, false, "installed"}}) {
        SCOPED_TRACE(c.name);
        test_support::TempDir prefix;
        QDir(prefix.path()).mkpath(QStringLiteral("bin/config"));
        QDir(prefix.path()).mkpath(QFileInfo(prefix.filePath(installed)).path());
        if (c.beside)
            prefix.writeFile(QStringLiteral("bin/config/deployment.json"), "{}");
        if (c.installed)
            prefix.writeFile(installed, "{}");
        const QString expected =
            QString::fromLatin1(c.expected) == u"installed" ? installed : QString::fromLatin1(c.expected);
        EXPECT_EQ(DeploymentConfig::pathFor(prefix.filePath(QStringLiteral("bin"))),
                  prefix.filePath(expected));
    }
}

TEST(DeploymentConfig, ShippedFileIsValid)
{
    // Reads the copy in the source tree through a compile-time root. It must parse, list three
    // resolvers, and hold no key or account code.
    QFile file(QStringLiteral(PALIMOR_SOURCE_ROOT "/config/deployment.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto c = DeploymentConfig::fromJson(file.readAll());
    EXPECT_EQ(c.dohResolvers.size(), 3);
    // No secret ships with the program.
    EXPECT_TRUE(c.tmdbApiKey.isEmpty());
    EXPECT_TRUE(c.syncAccountCode.isEmpty());
}
