#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace test_support {
class HttpTestServer;
}

namespace screenshots {

// Artwork for the demo data, drawn on request by a loopback server: each picture has a colour of
// its own and its title written on it, at the sizes real catalogues serve (posters 500×750 and
// backdrops 1280×720 as JPEG, channel logos 512×288 as PNG with a transparent border).
class PictureServer
{
public:
    enum class Kind { poster, logo, backdrop };

    // Answers "/art/<kind>/<key>.<ext>?title=…" on the server; other paths without a route get 404.
    explicit PictureServer(test_support::HttpTestServer &server);

    // The address of the picture of `title`; `key` tells apart pictures of equal titles and picks
    // the colour. Keys are made of letters, digits and "-".
    QString address(Kind kind, const QString &key, const QString &title) const;

    // Pictures sent so far.
    int served() const { return m_served.load(); }

    // The encoded picture.
    static QByteArray draw(Kind kind, const QString &key, const QString &title);

private:
    test_support::HttpTestServer &m_server;
    std::atomic<int> m_served{0};
};

} // namespace screenshots
