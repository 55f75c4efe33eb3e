#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

// What the program keeps for its user (history, caches, downloaded videos) is readable by that
// user alone: folders 0700, files 0600.
namespace private_files {

inline constexpr QFileDevice::Permissions kFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates the folder, for its owner only, when it is missing; missing parents are made as usual
// (they are not the program's alone). An existing folder is left as it is. True when the folder
// is there afterwards.
bool makeFolder(const QString &path);

// Takes every right of group and others from each path and, for a folder, from everything below
// it; the owner keeps what it had. Links are neither changed nor followed, and what cannot be
// changed (a file that vanished meanwhile, one of another owner) is passed over. Blocks on the
// file system: a large cache takes a while.
void tighten(const QStringList &paths);

} // namespace private_files
