#pragma once

#include <QCoroTask>
#include <QString>

namespace app_data_directory {

// The program's data folder inside the per-user application folder, created with any missing
// parents, the folder itself for its owner only. Throws std::runtime_error when it cannot be
// created.
QCoro::Task<QString> appDataDirectory();

} // namespace app_data_directory
