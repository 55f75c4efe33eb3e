#pragma once

#include "picture_server.h"

#include "support/fake_xtream_panel.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class AppController;
class SecureSecretStore;
class UserData;

namespace screenshots {

// The playlists of the demo data folder.
enum class DemoPlaylist { xtream, m3u };

// The demo data of the screenshots, made from the captured fixtures: an Xtream account on the
// loopback panel and a channel list stored as a local file. Every picture address of both points
// at the picture server on the panel's own server, and every stream address of the list at the
// loopback server too, so nothing the program is shown leads outside the machine.
class DemoData
{
public:
    DemoData();

    // Writes the channel list into the data folder and stores both playlists, the account first
    // (the program opens the first one at start); the account's password goes to `secrets`.
    QCoro::Task<> store(QString dataFolder, std::shared_ptr<SecureSecretStore> secrets);

    QString playlistId(DemoPlaylist playlist) const;

    // Marks a few items of each kind of the account's loaded catalogue as favourites, the way a
    // user does from a card. Returns how many were marked.
    int markFavourites(AppController &controller) const;

    PictureServer &pictures() { return m_pictures; }
    test_support::FakeXtreamPanel &panel() { return m_panel; }

private:
    test_support::FakeXtreamPanel m_panel;
    PictureServer m_pictures;
    QString m_xtreamId;
    QString m_m3uId;
};

// The channel list with the logos drawn by `pictures`, the stream addresses on `streamBase` and
// the header's guide addresses left out.
QString localChannelList(const QString &text, const PictureServer &pictures, const QString &streamBase);

} // namespace screenshots
