/*
 * Builds the rows of the player's settings sheet one panel at a time and turns taps on them into
 * engine calls or signals. show() records the panel and rebuilds the Row list with build() from
 * the engine, the fit and the health flag. It keeps that list in m_built and copies each row into
 * m_rows as a keyed map. choose() indexes into m_built, so it acts on exactly the rows last shown:
 * a nav row calls show() again, a header goes back to main, and choices or actions are applied
 * before closeRequested is emitted. The setters only store values, so the rows reflect them from
 * the next show() on.
 */
#include "ui/player/player_sheet_model.h"

#include "core/l10n/localized.h"
#include "player/player_engine.h"
#include "ui/base/keyed_rows_model.h"
#include "ui/player/player_readouts.h"

namespace {

// These are the kinds that choose() and build() share; the other kinds ("divider", "action",
// "info") are written as literals in build().
const QString kNav = QStringLiteral("nav");
const QString kHeader = QStringLiteral("header");
const QString kChoice = QStringLiteral("choice");

// What a row is known by while its panel is shown again: what a tap on it does.
template <typename Row>
QString keyOf(const Row &r)
{
    // The tests run in this order and the first match decides the key; for example a quality
    // choice with no id gives "quality-auto", and a fit row for VideoFit::fill gives "fit-"
    // followed by that enum's int.
    if (r.opens)
        return QStringLiteral("nav-") + QString::number(int(*r.opens));
    if (!r.action.isEmpty())
        return QStringLiteral("action-") + r.action;
    if (r.chooseQuality)
        return QStringLiteral("quality-") + r.quality.value_or(QStringLiteral("auto"));
    if (r.audio)
        return QStringLiteral("audio-") + r.audio->id;
    if (r.subtitle || r.subtitlesOff)
        return QStringLiteral("subtitle-") + (r.subtitle ? r.subtitle->id : QStringLiteral("off"));
    if (r.fit)
        return QStringLiteral("fit-") + QString::number(int(*r.fit));
    // Header, divider and info rows are keyed by their kind alone; each panel built below has at
    // most one of each.
    return r.kind;
}

} // namespace

// The role names given to KeyedRowsModel match the map keys written in show(); m_rows is parented
// to this object.
PlayerSheetModel::PlayerSheetModel(QObject *parent)
    : QObject(parent)
    , m_rows(new KeyedRowsModel({"key", "kind", "icon", "title", "value", "selected", "detail"}, this))
{
    // The panel shown speaks the interface's language, also when it changes while it is open.
    connect(Localized::shared(), &Localized::languageChanged, this, [this] { show(m_panel); });
}

void PlayerSheetModel::reset()
{
    // This rebuilds even when main is already shown, so the values read from the engine are
    // current when the sheet opens.
    show(Panel::main);
}

void PlayerSheetModel::show(Panel panel)
{
    m_panel = panel;
    // m_built is replaced together with m_rows because choose() indexes m_built by the row
    // positions the view sees.
    m_built = build();
    QList<QVariantMap> rows;
    for (const Row &r : m_built)
        rows.append(QVariantMap{{QStringLiteral("key"), keyOf(r)},
                                {QStringLiteral("kind"), r.kind},
                                {QStringLiteral("icon"), r.icon},
                                {QStringLiteral("title"), r.title},
                                {QStringLiteral("value"), r.value},
                                {QStringLiteral("selected"), r.selected},
                                {QStringLiteral("detail"), r.detail}});
    m_rows->setRows(rows);
    // This is emitted on every call, even for the same panel, and it is also the notify signal of
    // the panel property.
    Q_EMIT rowsChanged();
}

void PlayerSheetModel::choose(int index)
{
    // An index outside the rows last shown is ignored.
    if (index < 0 || index >= int(m_built.size()))
        return;
    // The row is copied so that it stays valid while show() replaces m_built.
    const Row row = m_built[size_t(index)];
    if (row.opens) {
        show(*row.opens);
        return;
    }
    if (row.kind == kHeader) {
        show(Panel::main);
        return;
    }
    PlayerEngine *engine = m_engine;
    // Action rows are matched by their action string: health closes the sheet after the toggle,
    // while cast closes it before announcing the choice.
    if (row.action == u"health") {
        Q_EMIT healthToggled();
        Q_EMIT closeRequested();
        return;
    }
    if (row.action == u"cast") {
        Q_EMIT closeRequested();
        Q_EMIT castChosen();
        return;
    }
    // Dividers and info rows do nothing when tapped.
    if (row.kind != kChoice)
        return;
    // A track the engine no longer lists is ignored by the engine itself.
    if (engine) {
        // build() sets only one of these fields on each choice row. The automatic quality row
        // passes an empty optional.
        if (row.chooseQuality)
            engine->selectQuality(row.quality);
        else if (row.audio)
            engine->selectAudio(*row.audio);
        else if (row.subtitle || row.subtitlesOff)
            engine->selectSubtitle(row.subtitle);
    }
    // Fit is not sent to the engine: it reaches the page through fitChosen, even when there is no
    // engine.
    if (row.fit)
        Q_EMIT fitChosen(*row.fit);
    Q_EMIT closeRequested();
}

QString PlayerSheetModel::audioValue() const
{
    const PlayerEngine *engine = m_engine;
    if (!engine)
        return {};
    // The title of the track matching the current audio id is shown. Otherwise, if there is
    // exactly one track, its title is shown, and in any other case the value is empty.
    for (const MediaTrack &t : engine->audioTracks()) {
        if (t.id == engine->currentAudioId())
            return t.title;
    }
    return engine->audioTracks().size() == 1 ? engine->audioTracks().constFirst().title : QString();
}

QString PlayerSheetModel::subtitleValue() const
{
    const PlayerEngine *engine = m_engine;
    if (!engine)
        return {};
    // The current id "no" is shown with the same label as the off choice in the subtitles panel.
    if (engine->currentSubtitleId() == u"no")
        return localized::tr(u"Desactivados");
    for (const MediaTrack &t : engine->subtitleTracks()) {
        if (t.id == engine->currentSubtitleId())
            return t.title;
    }
    // An id that matches no track leaves the main panel's value empty.
    return {};
}

// Rows are appended for m_panel in display order. choice() returns a reference to the row it
// pushed, so the caller can set what a tap on it does.
std::vector<PlayerSheetModel::Row> PlayerSheetModel::build() const
{
    std::vector<Row> rows;
    const PlayerEngine *engine = m_engine;
    auto header = [&](const QString &title) {
        Row r;
        r.kind = kHeader;
        r.icon = QStringLiteral("arrow_back");
        r.title = title;
        rows.push_back(r);
    };
    auto choice = [&](const QString &title, bool selected) -> Row & {
        Row r;
        r.kind = kChoice;
        r.title = title;
        r.selected = selected;
        rows.push_back(r);
        // The reference is used only before the next push_back, which may reallocate the vector.
        return rows.back();
    };

    switch (m_panel) {
    case Panel::main: {
        auto nav = [&](const QString &icon, const QString &title, const QString &value, Panel opens) {
            Row r;
            r.kind = kNav;
            r.icon = icon;
            r.title = title;
            r.value = value;
            r.opens = opens;
            rows.push_back(r);
        };
        // Without an engine the quality row still appears, with an empty value. Audio appears only
        // when the engine lists audio tracks, while subtitles and fit always appear.
        nav(QStringLiteral("high_quality"), localized::tr(u"Calidad"), engine ? player_readouts::qualityValue(*engine) : QString(),
            Panel::quality);
        if (engine && !engine->audioTracks().isEmpty())
            nav(QStringLiteral("audiotrack"), localized::tr(u"Audio"), audioValue(), Panel::audio);
        nav(QStringLiteral("subtitles"), localized::tr(u"Subtítulos"), subtitleValue(), Panel::subtitles);
        nav(QStringLiteral("aspect_ratio"), localized::tr(u"Encaje de la imagen"), player_readouts::fitName(m_fit),
            Panel::fit);
        // The divider carries only its kind, so its key is "divider".
        rows.push_back(Row{.kind = QStringLiteral("divider")});
        Row health;
        health.kind = QStringLiteral("action");
        health.icon = QStringLiteral("monitor_heart");
        health.title = m_healthVisible ? localized::tr(u"Ocultar la salud de la señal") : localized::tr(u"Ver la salud de la señal");
        health.action = QStringLiteral("health");
        rows.push_back(health);
        Row cast;
        cast.kind = QStringLiteral("action");
        cast.icon = QStringLiteral("cast");
        cast.title = localized::tr(u"Transmitir a la TV");
        cast.action = QStringLiteral("cast");
        rows.push_back(cast);
        break;
    }
    case Panel::quality: {
        header(localized::tr(u"Calidad"));
        if (!engine)
            break;
        // With no qualities to choose from, a single info row replaces the choices. A height of
        // 1080 gives "Calidad única: 1080p", and an unknown or zero height gives the title without
        // a number.
        if (engine->qualities().isEmpty()) {
            Row r;
            r.kind = QStringLiteral("info");
            const qint64 height = engine->videoHeight().value_or(0);
            r.title = height > 0 ? localized::tr(u"Calidad única:") + u' ' + QString::number(height) + u'p'
                                 : localized::tr(u"Calidad única");
            r.detail = localized::tr(u"Esta emisión trae una sola resolución, así que no hay otra que elegir.");
            rows.push_back(r);
            break;
        }
        const std::optional<QString> &chosen = engine->chosenQuality();
        // Automatic is selected while no quality has been chosen, and its quality stays empty.
        choice(localized::tr(u"Automática"), !chosen).chooseQuality = true;
        for (const QualityOption &q : engine->qualities()) {
            // Comparing the optional with an id is false while nothing is chosen, so only the
            // automatic row is selected then.
            Row &r = choice(q.label(), chosen == q.id);
            r.chooseQuality = true;
            r.quality = q.id;
        }
        break;
    }
    case Panel::audio: {
        header(localized::tr(u"Audio"));
        if (!engine)
            break;
        const QList<MediaTrack> &tracks = engine->audioTracks();
        for (const MediaTrack &t : tracks)
            choice(t.title, t.id == engine->currentAudioId() || tracks.size() == 1).audio = t;
        break;
    }
    case Panel::subtitles: {
        header(localized::tr(u"Subtítulos"));
        if (!engine)
            break;
        // The off choice always comes first and is selected when the current id is "no".
        choice(localized::tr(u"Desactivados"), engine->currentSubtitleId() == u"no").subtitlesOff = true;
        for (const MediaTrack &t : engine->subtitleTracks())
            choice(t.title, t.id == engine->currentSubtitleId()).subtitle = t;
        break;
    }
    case Panel::fit:
        header(localized::tr(u"Encaje de la imagen"));
        // Fit choices need no engine: the selection comes from m_fit as last set.
        for (const VideoFit f : {VideoFit::fit, VideoFit::fill, VideoFit::stretch})
            choice(player_readouts::fitName(f), f == m_fit).fit = f;
        break;
    }
    return rows;
}
