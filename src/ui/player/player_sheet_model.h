#pragma once

#include "player/media_track.h"
#include "player/player_engine.h"
#include "player/player_enums.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

class KeyedRowsModel;

// The player's settings sheet: quality, audio, subtitles and picture fit of what plays, the
// signal-health switch and the cast row. Each panel is built from the engine when it is shown.
// It reads what its page gives it and tells its choices through signals; the engine's own
// choices (quality, audio, subtitles) it makes on the engine.
class PlayerSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the player page")
    Q_MOC_INCLUDE("ui/base/keyed_rows_model.h")

    Q_PROPERTY(int panel READ panelValue NOTIFY rowsChanged)
    // The rows of the panel shown: key, kind, icon, title, value, selected, detail. kind: "nav"
    // (opens a panel), "divider", "action", "header" (back to the main panel), "choice", "info"
    // (only informs). A panel shown again keeps its rows in place.
    Q_PROPERTY(KeyedRowsModel *rows READ rows CONSTANT)

public:
    enum class Panel { main, quality, audio, subtitles, fit };
    Q_ENUM(Panel)

    explicit PlayerSheetModel(QObject *parent = nullptr);

    // What the sheet shows: the engine of what plays (none before it starts), the picture fit and
    // whether the signal's health is shown.
    void setEngine(PlayerEngine *engine) { m_engine = engine; }
    void setFit(VideoFit fit) { m_fit = fit; }
    void setHealthVisible(bool visible) { m_healthVisible = visible; }

    Panel panel() const { return m_panel; }
    int panelValue() const { return int(m_panel); }
    KeyedRowsModel *rows() const { return m_rows; }

    // The sheet opens: always on the main panel.
    Q_INVOKABLE void reset();
    // A tap on a row: opens its panel, goes back, or applies the choice or action and asks the
    // sheet to close.
    Q_INVOKABLE void choose(int row);

    // The main panel's values, as the sheet shows them.
    QString audioValue() const;
    QString subtitleValue() const;

Q_SIGNALS:
    // A panel was shown (the same one again too).
    void rowsChanged();
    // The sheet closes; after a cast row the page shows its cast message once it has.
    void closeRequested();
    // A choice for the page: show or hide the signal's health, cast, fit the picture.
    void healthToggled();
    void castChosen();
    void fitChosen(VideoFit fit);

private:
    struct Row
    {
        QString kind;
        QString icon;
        QString title;
        QString value;
        bool selected = false;
        QString detail;
        // What a tap does.
        std::optional<Panel> opens;
        std::optional<QString> quality; // none with `chooseQuality`: automatic
        bool chooseQuality = false;
        std::optional<MediaTrack> audio;
        std::optional<MediaTrack> subtitle;
        bool subtitlesOff = false;
        std::optional<VideoFit> fit;
        QString action; // "health", "cast"
    };

    void show(Panel panel);
    std::vector<Row> build() const;

    QPointer<PlayerEngine> m_engine;
    VideoFit m_fit = VideoFit::fit;
    bool m_healthVisible = false;
    Panel m_panel = Panel::main;
    std::vector<Row> m_built;
    KeyedRowsModel *m_rows;
};
