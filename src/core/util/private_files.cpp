#include "core/util/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace private_files {

namespace {

bool isOpen(const struct stat &info)
{
    return (info.st_mode & 077) != 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

// Group and others lose everything; the owner's bits (and set-id and sticky bits) stay.
mode_t closed(const struct stat &info)
{
    return info.st_mode & 07700;
}

// Walks the open folder `fd` and closes it. Entries are looked at without following links, so a
// link is never changed nor walked into.
void tightenBelow(int fd)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const int at = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat info;
        if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (isOpen(info))
            ::fchmodat(at, name, closed(info), 0);
        if (S_ISDIR(info.st_mode)) {
            const int child = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                tightenBelow(child);
        }
    }
    ::closedir(dir);
}

} // namespace

bool makeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return true;
    // Made by someone else meanwhile.
    return errno == EEXIST && QFileInfo(path).isDir();
}

void tighten(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QByteArray name = QFile::encodeName(path);
        struct stat info;
        if (::lstat(name.constData(), &info) != 0)
            continue;
        if (isOpen(info))
            ::chmod(name.constData(), closed(info));
        if (S_ISDIR(info.st_mode)) {
            const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0)
                tightenBelow(fd);
        }
    }
}

} // namespace private_files
