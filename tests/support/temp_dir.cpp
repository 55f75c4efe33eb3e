/*
 * Helpers for a per-test temporary folder and for reading fixtures. Each failure throws
 * std::runtime_error, so a test stops instead of going on with empty data.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace test_support {

TempDir::TempDir()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

void TempDir::writeFile(const QString &name, const QByteArray &contents) const
{
    const QString p = filePath(name);
    // Parent folders are made first, so a name such as "a/b.json" works in a fresh folder.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    // A short write fails as well, not only a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(contents) != contents.size())
        throw std::runtime_error("cannot write a test file");
}

QByteArray TempDir::readFile(const QString &name) const
{
    QFile f(filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read a test file");
    return f.readAll();
}

bool TempDir::exists(const QString &name) const
{
    return QFileInfo::exists(filePath(name));
}

QByteArray fixture(const QString &relativePath)
{
#ifdef PALIMOR_TEST_DATA_DIR
    // When the build defines the data folder, the path is resolved under it; otherwise it is
    // resolved from the working folder.
    QFile f(QDir(QStringLiteral(PALIMOR_TEST_DATA_DIR)).filePath(relativePath));
#else
    QFile f(relativePath);
#endif
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing test fixture");
    return f.readAll();
}

} // namespace test_support
