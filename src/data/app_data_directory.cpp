#include "data/app_data_directory.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace app_data_directory {

QCoro::Task<QString> appDataDirectory()
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("PalimorDURUPlayer"));
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create the data folder");
    co_return path;
}

} // namespace app_data_directory
