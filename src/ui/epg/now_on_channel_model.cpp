/*
 * Builds the styled line about a channel's current and next programme from the EpgStore that its
 * EpgWatch follows. rebuild runs on each refreshed signal, each language change and each change of
 * compact. It produces a list of spans, and listeners are told only when that list differs from
 * the last one.
 */
#include "ui/epg/now_on_channel_model.h"

#include "core/l10n/localized.h"
#include "state/epg_store.h"
#include "ui/epg/epg_watch.h"

namespace {

// Each span is a map with text, dim and strong keys; strong defaults to false.
QVariantMap span(const QString &text, bool dim, bool strong = false)
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("dim"), dim}, {QStringLiteral("strong"), strong}};
}

} // namespace

NowOnChannelModel::NowOnChannelModel(QObject *parent)
    : ServicesModel(parent)
    , m_watch(new EpgWatch(this))
{
    m_watch->setPriority(true);
    connect(m_watch, &EpgWatch::keyChanged, this, &NowOnChannelModel::keyChanged);
    connect(m_watch, &EpgWatch::refreshed, this, &NowOnChannelModel::rebuild);
    connect(Localized::shared(), &Localized::languageChanged, this, &NowOnChannelModel::rebuild);
}

NowOnChannelModel::~NowOnChannelModel() = default;

void NowOnChannelModel::useServices(UiServices *services)
{
    m_watch->setServices(services);
}

QString NowOnChannelModel::playlistId() const
{
    return m_watch->playlistId();
}

void NowOnChannelModel::setPlaylistId(const QString &id)
{
    m_watch->setPlaylistId(id);
}

QString NowOnChannelModel::streamId() const
{
    return m_watch->streamId();
}

void NowOnChannelModel::setStreamId(const QString &id)
{
    m_watch->setStreamId(id);
}

void NowOnChannelModel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    Q_EMIT compactChanged();
    rebuild();
}

void NowOnChannelModel::componentComplete()
{
    m_watch->componentComplete();
}

QString NowOnChannelModel::text() const
{
    QString out;
    // The span texts are joined with nothing in between, because each span already carries its own
    // spacing.
    for (const QVariant &p : m_spans)
        out += p.toMap().value(QStringLiteral("text")).toString();
    return out;
}

void NowOnChannelModel::rebuild()
{
    QVariantList spans;
    const EpgStore *store = m_watch->store();
    const std::optional<EpgKey> key = m_watch->key();
    // When nothing is on air, the list stays empty and shown reads false. The next programme is
    // looked up only when one is on air.
    if (const std::optional<EpgEntry> now = store ? store->current(key) : std::nullopt) {
        spans.append(span(localized::tr(u"Ahora:") + QLatin1Char(' '), true));
        spans.append(span(now->title, false, true));
        spans.append(span(QStringLiteral(" · ") + EpgStore::remaining(*now, store->now()), true));
        const std::optional<EpgEntry> next = store->next(key);
        if (!m_compact && next) {
            spans.append(
                span(QStringLiteral("   ") + localized::tr(u"A continuación:") + QLatin1Char(' '), true));
            spans.append(span(next->title, false));
            spans.append(span(QLatin1Char(' ') + EpgStore::hour(next->start), false));
        }
    }
    // Comparing with the last list keeps spansChanged from firing on refreshes that change
    // nothing.
    if (spans == m_spans)
        return;
    m_spans = spans;
    Q_EMIT spansChanged();
}
