#pragma once

#include <QFile>
#include <QString>

#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace test_support {

// The permission bits of a file or folder in octal, "0644" (a link's own, not its target's);
// "missing" when it is not there.
inline std::string modeOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(info.st_mode & 07777));
    return text;
}

// Sets the permission bits, as an older version of the program or another tool left them.
inline void setMode(const QString &path, int mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// The usual umask (022) while it lives: a new file's mode then shows what the program asked for,
// not what the shell that runs the tests hides.
class UsualUmask
{
public:
    UsualUmask()
        : m_saved(::umask(022))
    {}
    ~UsualUmask() { ::umask(m_saved); }
    UsualUmask(const UsualUmask &) = delete;
    UsualUmask &operator=(const UsualUmask &) = delete;

private:
    mode_t m_saved;
};

} // namespace test_support
