#include "data/app_data_directory.h"

#include "core/util/private_files.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace app_data_directory {

QCoro::Task<QString> appDataDirectory()
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("PalimorDURUPlayer"));
    // The user's history and caches: for the user alone.
    if (!private_files::makeFolder(path))
        throw std::runtime_error("cannot create the data folder");
    co_return path;
}

} // namespace app_data_directory
