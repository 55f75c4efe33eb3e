/*
 * Opens the user's data: JSON files in the app data folder and secrets in a secure store over the
 * keychain backend, both handed to UserData::open.
 */
#include "data/open_user_data.h"

#include "data/app_data_directory.h"
#include "data/keychain_secret_backend.h"

QCoro::Task<std::unique_ptr<UserData>> openUserData()
{
    const QString folder = co_await app_data_directory::appDataDirectory();
    auto files = std::make_shared<DirectoryJsonFiles>(folder);
    auto secrets = std::make_shared<SecureSecretStore>(std::make_shared<KeychainSecretBackend>());
    co_return co_await UserData::open(std::move(files), std::move(secrets));
}
