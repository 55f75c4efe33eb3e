#include "pages.h"

#include "player_pages.h"
#include "title_pages.h"

namespace screenshots {

using namespace Qt::StringLiterals;

// A new screen gets its line here; `prepare` takes the program from the section to the screen
// (see Scene for what it offers) and `pending` names what the screen still waits for.
QList<Page> pages()
{
    QList<Page> all{
        {.name = u"shell-home"_s, .section = AppSection::home},
        {.name = u"shell-live"_s, .section = AppSection::live},
        {.name = u"shell-live-m3u"_s, .section = AppSection::live, .playlist = DemoPlaylist::m3u},
        {.name = u"shell-movies"_s, .section = AppSection::movies},
        {.name = u"shell-series"_s, .section = AppSection::series},
        {.name = u"shell-favorites"_s, .section = AppSection::favorites},
    };
    all.append(playerPages());
    all.append(titlePages());
    return all;
}

QString quickPage()
{
    return u"shell-movies"_s;
}

} // namespace screenshots
