#pragma once

#include "core/data/user_data.h"

#include <QCoroTask>

#include <memory>

// The user data store of this user: the data folder, the desktop's secure store, files loaded.
QCoro::Task<std::unique_ptr<UserData>> openUserData();
