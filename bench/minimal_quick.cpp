// The smallest Qt Quick programs the screen benchmarks compare the program with, started by their
// drivers as the program is started and timed by the same rule (frame_probe.h).
//
//   palimor-minimal-quick                        one empty window, nothing else
//   palimor-minimal-quick TASK CATALOGUE KINDS   a lean program of the program's shape: a tab row
//       (the home page and a tab per kind), a search field, a home page with one row of cards and
//       a GridView per kind, over list models of the stored catalogue's items of each of KINDS (a
//       comma-separated list of kind wire strings; the row shows the first kind), read from the
//       program's own file on a worker while the window starts. A card is a rectangle, a picture
//       from an asynchronous image provider (fetched over HTTP, decoded on a worker) and two texts.
//
// TASK is what the program's benchmark child does: "startup" (to the first frame that shows the
// first row of cards), "switches" (clicks on the tabs, each swapping the grid's model: the live
// channels, the films, the series, the channels again, the home page and the channels once more),
// "search" (a keystroke in the live grid; the filter runs 180 ms after the last one, from the
// pause's timer), "scroll" (the live grid flicked through while its pictures load) or "wheel" (the
// live grid scrolled with the mouse wheel while its pictures load).
#include "frame_probe.h"

#include <QAbstractListModel>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQuickAsyncImageProvider>
#include <QQuickImageResponse>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThreadPool>
#include <QUrl>

#include <boost/json/basic_parser_impl.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using frame_probe::ms;
using frame_probe::nowNs;

namespace {

// `detail` holds the item's categoryID while reading and is swapped for the group's name in
// `CatalogueReader::cards`.
struct Card
{
    QString name;
    QString detail;
    QString logo;
};

// The items of one kind of the catalogue file, with their group's name as the second text: the
// file mapped and read in one pass that keeps only what a card shows (no document is built).
class CatalogueReader
{
public:
    // Boost.JSON's basic_parser reads these limits from its handler, and the largest size_t means
    // no size limit ever rejects the file.
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);

    // `bytes`: the file's size, from which the room for the items is set aside at once (an item
    // takes well over 128 bytes of the file).
    CatalogueReader(std::vector<std::string> kinds, qint64 bytes)
        : m_kinds(std::move(kinds))
        , m_cards(m_kinds.size())
        , m_groups(m_kinds.size())
    {
        // Example: a 64,000,000-byte file with two kinds reserves 64,000,000 / 128 / 2 = 250,000
        // cards per kind.
        for (std::vector<Card> &cards : m_cards)
            cards.reserve(size_t(bytes / 128 / qint64(m_kinds.size())));
    }

    // The cards of each kind, in the order of the kinds.
    std::vector<std::vector<Card>> cards()
    {
        // Names are resolved only after the whole file is read, since a kind's groups may come
        // after its items; `QHash::value` gives an empty string for an unknown id.
        for (size_t k = 0; k < m_cards.size(); ++k) {
            for (Card &card : m_cards[k])
                card.detail = m_groups[k].value(card.detail);
        }
        // The cards are moved out, so a second call returns empty lists.
        return std::move(m_cards);
    }

    bool on_document_begin(boost::json::error_code &) { return true; }
    bool on_document_end(boost::json::error_code &) { return true; }
    // Arrays and objects both count toward `m_depth`, the number of open containers: the root is
    // 1, the kinds map 2, a kind's list 3 and an item 4.
    bool on_array_begin(boost::json::error_code &) { return enter(); }
    bool on_array_end(std::size_t, boost::json::error_code &) { return leave(); }
    bool on_object_begin(boost::json::error_code &)
    {
        // Checked before `enter`, so this is an element of a wanted list (depth 3), and the fields
        // of the previous element are cleared.
        if (inList())
            m_item = Item{};
        return enter();
    }
    bool on_object_end(std::size_t, boost::json::error_code &)
    {
        // The depth is lowered first, so `inList` sees the element level again when the item
        // closes.
        leave();
        if (inList()) {
            // Elements under "itemsByKind" become cards, while those under "categoriesByKind" fill
            // the id-to-name table used for `detail`.
            if (m_keys[0] == "itemsByKind")
                m_cards[m_kindIndex].push_back(
                    Card{std::move(m_item.name), std::move(m_item.category), std::move(m_item.logo)});
            else
                m_groups[m_kindIndex].insert(m_item.id, m_item.name);
        }
        return true;
    }
    // A key split across parser calls is gathered in `m_text` until `on_key` delivers its last
    // piece.
    bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code &)
    {
        m_text.append(s.data(), s.size());
        return true;
    }
    bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code &)
    {
        m_text.append(s.data(), s.size());
        // `m_keys[d - 1]` holds the latest key at depth d. Keys deeper than 4 are not recorded.
        if (m_depth >= 1 && m_depth <= int(m_keys.size()))
            m_keys[size_t(m_depth - 1)] = m_text;
        // A key at depth 2 names the kind. Example: kinds {"live", "movie"} and key "movie" give
        // index 1, and a kind not asked for gives kNoKind, so its list is skipped.
        if (m_depth == 2) {
            const auto at = std::find(m_kinds.begin(), m_kinds.end(), m_text);
            m_kindIndex = at == m_kinds.end() ? kNoKind : size_t(at - m_kinds.begin());
        }
        m_text.clear();
        return true;
    }
    bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code &)
    {
        m_text.append(s.data(), s.size());
        return true;
    }
    bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code &)
    {
        m_text.append(s.data(), s.size());
        // A member of an item of the list: depth 4 (document, kinds, list, item).
        if (m_depth == 4 && inList(3)) {
            // `m_keys[3]` is the member's own key, and any member other than these four is
            // dropped.
            const std::string &key = m_keys[3];
            const QString text = QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
            if (key == "name")
                m_item.name = text;
            else if (key == "logo")
                m_item.logo = text;
            else if (key == "categoryID")
                m_item.category = text;
            else if (key == "id")
                m_item.id = text;
        }
        // Cleared on every string, kept or not, so the next value starts empty.
        m_text.clear();
        return true;
    }
    // Numbers, booleans, nulls and comments are accepted and dropped, because a card shows only
    // strings.
    bool on_number_part(boost::json::string_view, boost::json::error_code &) { return true; }
    bool on_int64(std::int64_t, boost::json::string_view, boost::json::error_code &) { return true; }
    bool on_uint64(std::uint64_t, boost::json::string_view, boost::json::error_code &) { return true; }
    bool on_double(double, boost::json::string_view, boost::json::error_code &) { return true; }
    bool on_bool(bool, boost::json::error_code &) { return true; }
    bool on_null(boost::json::error_code &) { return true; }
    bool on_comment_part(boost::json::string_view, boost::json::error_code &) { return true; }
    bool on_comment(boost::json::string_view, boost::json::error_code &) { return true; }

private:
    struct Item
    {
        QString id, name, logo, category;
    };

    bool enter()
    {
        ++m_depth;
        return true;
    }
    bool leave()
    {
        --m_depth;
        return true;
    }
    // Inside the list of the kind's items or groups, at the depth of its elements (3).
    bool inList(int depth = -1) const
    {
        // `on_string` passes 3 because it runs one level inside the element, where `m_depth` is 4.
        return (depth < 0 ? m_depth : depth) == 3 &&
               (m_keys[0] == "itemsByKind" || m_keys[0] == "categoriesByKind") && m_kindIndex != kNoKind;
    }

    static constexpr size_t kNoKind = size_t(-1);
    std::vector<std::string> m_kinds;
    size_t m_kindIndex = kNoKind;
    int m_depth = 0;
    std::array<std::string, 4> m_keys;
    std::string m_text;
    Item m_item;
    std::vector<std::vector<Card>> m_cards;
    std::vector<QHash<QString, QString>> m_groups;
};

std::vector<std::vector<Card>> readCatalogue(const QString &path, const std::vector<std::string> &kinds)
{
    QFile file(path);
    // The whole file is mapped. The QFile keeps the mapping until this function returns, after the
    // parse has copied what it keeps into QStrings.
    uchar *bytes = file.open(QIODevice::ReadOnly) ? file.map(0, file.size()) : nullptr;
    if (!bytes)
        frame_probe::fail("cannot read " + path.toStdString());
    // The trailing arguments are forwarded to the CatalogueReader constructor as its kinds and the
    // file size.
    boost::json::basic_parser<CatalogueReader> parser(boost::json::parse_options{}, kinds, file.size());
    boost::json::error_code error;
    // `more` is false, so the mapped bytes are parsed as one complete text.
    parser.write_some(false, reinterpret_cast<const char *>(bytes), size_t(file.size()), error);
    if (error)
        frame_probe::fail("the catalogue is not JSON: " + error.message());
    return parser.handler().cards();
}

// The cards of the catalogue, all of them or those whose name holds the search text.
class CardModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Roles start past Qt::UserRole so they do not clash with Qt's own, and `roleNames` exposes
    // them to QML as the card's required properties.
    enum Role { NameRole = Qt::UserRole + 1, DetailRole, LogoRole };

    // The model is a flat list, so a valid parent has no rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    int count() const { return int(m_shown.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= count())
            return {};
        // Rows go through `m_shown` into `m_cards`, so filtering only rebuilds a list of indices
        // and never copies cards.
        const Card &card = m_cards[m_shown[size_t(index.row())]];
        switch (role) {
        case NameRole:
            return card.name;
        case DetailRole:
            return card.detail;
        case LogoRole:
            return card.logo;
        }
        return {};
    }

    QHash<int, QByteArray> roleNames() const override
    {
        return {{NameRole, "name"}, {DetailRole, "detail"}, {LogoRole, "logo"}};
    }

    void setCards(std::vector<Card> cards)
    {
        // Stamped before the reset. `Task::catalogueNs` takes the latest of these as the time the
        // catalogue arrived.
        setNs = nowNs();
        beginResetModel();
        m_cards = std::move(cards);
        // New cards are all shown, which drops any earlier filter.
        m_shown.resize(m_cards.size());
        for (size_t i = 0; i < m_shown.size(); ++i)
            m_shown[i] = i;
        endResetModel();
        // Emitted for the `count` property, which `Task::shows` compares with the grid's own
        // count.
        Q_EMIT countChanged();
    }

    // Called by the search field's pause timer.
    Q_INVOKABLE void filter(const QString &text)
    {
        // This marks the start of the pause-to-frame figure that `Task::type` reports.
        filterCalledNs = nowNs();
        std::vector<size_t> shown;
        for (size_t i = 0; i < m_cards.size(); ++i) {
            // Empty text keeps every card. Otherwise the match is a case-insensitive substring
            // test, so "5" matches "Canal 15".
            if (text.isEmpty() || m_cards[i].name.contains(text, Qt::CaseInsensitive))
                shown.push_back(i);
        }
        // The indices are built first, so the view sees a single reset.
        beginResetModel();
        m_shown = std::move(shown);
        endResetModel();
        // Set only after the reset, so `Task::type` treats the filter as done once this equals its
        // query.
        filtered = text;
        Q_EMIT countChanged();
    }

    qint64 setNs = 0;
    qint64 filterCalledNs = 0;
    QString filtered;

Q_SIGNALS:
    void countChanged();

private:
    std::vector<Card> m_cards;
    std::vector<size_t> m_shown;
};

// Pictures fetched on the GUI thread's network access manager and decoded on the thread pool, at
// the size the card asks for.
class PosterResponse : public QQuickImageResponse
{
public:
    PosterResponse(QNetworkAccessManager *network, const QUrl &url, QSize size)
    {
        // The request runs in the network manager's thread, since the response may be built on
        // another thread.
        QMetaObject::invokeMethod(network, [this, network, url, size] {
            QNetworkReply *reply = network->get(QNetworkRequest(url));
            // The reply is the connection's context, so the handler cannot outlive it, and
            // `deleteLater` frees the reply once the handler returns.
            QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, size] {
                reply->deleteLater();
                // A failed fetch leaves the bytes empty, so the read yields a null image and
                // `finished` is still emitted.
                QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
                QThreadPool::globalInstance()->start([this, bytes = std::move(bytes), size] {
                    QBuffer buffer;
                    buffer.setData(bytes);
                    QImageReader reader(&buffer);
                    // The image is fitted inside the asked size with its proportions kept: a
                    // 400x300 picture asked at 143x86 decodes at 114x86.
                    if (size.isValid() && reader.size().isValid())
                        reader.setScaledSize(reader.size().scaled(size, Qt::KeepAspectRatio));
                    // Written on the pool thread before `finished`, and read by `textureFactory`
                    // after it.
                    m_image = reader.read();
                    // The engine keeps the response until it hears this, then deletes it.
                    Q_EMIT finished();
                });
            });
        });
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

private:
    QImage m_image;
};

class PosterProvider : public QQuickAsyncImageProvider
{
public:
    explicit PosterProvider(QNetworkAccessManager *network)
        : m_network(network)
    {}

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override
    {
        // `id` is the logo URL percent-encoded by the QML's `encodeURIComponent`, decoded back
        // here.
        return new PosterResponse(m_network, QUrl(QUrl::fromPercentEncoding(id.toUtf8())), requestedSize);
    }

private:
    QNetworkAccessManager *m_network;
};

// `models` and `kinds` are required properties filled by main's initial properties. Each edit of
// the search restarts the 180 ms timer, so `filter` runs once after typing stops and only on the
// grid's model.
constexpr char kScreen[] = R"(
import QtQuick

Window {
    id: window
    width: 1280
    height: 720
    visible: true
    color: "#111318"

    // The cards of each kind; the home page's row shows the first.
    required property list<QtObject> models
    required property list<string> kinds
    // 0: the home page; k + 1: the grid of models[k].
    property int section: 0
    readonly property QtObject shown: section > 0 ? models[section - 1] : null

    // The size of the program's channel cards in a 1280-pixel window.
    component Card: Item {
        id: card
        required property string name
        required property string detail
        required property string logo
        width: 169
        height: 158
        Rectangle {
            id: box
            x: 7
            width: 155
            height: 98
            radius: 10
            color: "#22252d"
            Image {
                anchors.fill: parent
                anchors.margins: 6
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                sourceSize.width: 143
                sourceSize.height: 86
                source: card.logo === "" ? "" : "image://poster/" + encodeURIComponent(card.logo)
            }
        }
        Text {
            x: 7
            y: 105
            width: 155
            text: card.name
            color: "white"
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Text {
            x: 7
            y: 123
            width: 155
            text: card.detail
            color: "#9aa0ac"
            font.pixelSize: 10
            elide: Text.ElideRight
        }
    }

    component Tab: Rectangle {
        id: tab
        required property int index
        required property string label
        width: 110; height: 40; radius: 10
        anchors.verticalCenter: parent.verticalCenter
        color: window.section === tab.index ? "#2c303a" : "transparent"
        Text { anchors.centerIn: parent; text: tab.label; color: "white"; font.pixelSize: 14 }
        TapHandler { onTapped: window.section = tab.index }
    }

    Row {
        id: bar
        x: 20
        height: 56
        spacing: 8
        Tab { objectName: "tab-home"; index: 0; label: "Inicio" }
        Repeater {
            model: window.kinds
            Tab {
                required property string modelData
                objectName: "tab-" + modelData
                index: window.kinds.indexOf(modelData) + 1
                label: modelData
            }
        }
        Rectangle {
            width: 260; height: 36; radius: 18
            anchors.verticalCenter: parent.verticalCenter
            color: "#22252d"
            TextInput {
                id: search
                objectName: "search"
                anchors.fill: parent
                anchors.leftMargin: 14
                verticalAlignment: TextInput.AlignVCenter
                color: "white"
                font.pixelSize: 14
                onTextEdited: pause.restart()
            }
        }
    }

    Timer {
        id: pause
        interval: 180
        onTriggered: if (window.shown) window.shown.filter(search.text)
    }

    ListView {
        objectName: "row"
        y: 80
        x: 20
        width: parent.width - 40
        height: 158
        visible: window.section === 0
        orientation: ListView.Horizontal
        model: window.section === 0 ? window.models[0] : null
        delegate: Card {}
    }

    GridView {
        id: grid
        objectName: "grid"
        y: 56
        x: 13
        width: parent.width - 26
        height: parent.height - 56
        visible: window.section > 0
        clip: true
        cacheBuffer: 400
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: 169
        cellHeight: 158
        model: window.shown
        delegate: Card {}
    }
}
)";

// One task of the benchmark over the window.
class Task
{
public:
    Task(QQuickWindow *window, std::vector<CardModel *> models, std::vector<std::string> kinds,
         std::string name)
        : m_probe(window)
        , m_models(std::move(models))
        , m_kinds(std::move(kinds))
        , m_name(std::move(name))
    {
        // The items are found by the objectName values set in `kScreen`.
        QQuickItem *root = window->contentItem();
        m_row = frame_probe::findNamed(root, QStringLiteral("row"));
        m_grid = frame_probe::findNamed(root, QStringLiteral("grid"));
        m_search = frame_probe::findNamed(root, QStringLiteral("search"));
        if (!m_row || !m_grid || !m_search || !tab("home"))
            frame_probe::fail("the minimal window lacks its parts");
        // The frame log starts here, so `startedUp` can count the frames drawn before the cards.
        m_probe.startLog();
    }

    void start()
    {
        // The expectation is met by the first frame in which the home row's first card is inside
        // the window.
        m_probe.expect([this] { return frame_probe::shownInWindow(frame_probe::viewItem(m_row, 0)); },
                       [this](qint64 frame) { startedUp(frame); });
    }

private:
    QQuickItem *tab(const std::string &kind) const
    {
        // Tab names are "tab-" plus the kind, as the QML Repeater builds them, or "tab-home".
        return frame_probe::findNamed(m_probe.window()->contentItem(), QString::fromStdString("tab-" + kind));
    }

    CardModel *modelOf(const std::string &kind) const
    {
        const auto at = std::find(m_kinds.begin(), m_kinds.end(), kind);
        // Gives null for a kind not passed on the command line.
        return at == m_kinds.end() ? nullptr : m_models[size_t(at - m_kinds.begin())];
    }

    qint64 catalogueNs() const
    {
        // The latest `setNs` across kinds is when the last kind's cards arrived; 0 means none has.
        qint64 last = 0;
        for (const CardModel *model : m_models)
            last = std::max(last, model->setNs);
        return last;
    }

    void startedUp(qint64 frame)
    {
        const std::vector<qint64> frames = m_probe.stopLog();
        // The startup task reports its figures here. The other tasks first wait for the grid to
        // come to rest.
        if (m_name == "startup")
            frame_probe::finish("cards_frame_ns=" + std::to_string(frame) +
                                " first_frame_ns=" + std::to_string(m_probe.firstFrameNs()) +
                                " catalogue_ns=" + std::to_string(catalogueNs()) +
                                " frames_to_cards=" + std::to_string(frames.size()) +
                                " resident_kB=" + std::to_string(frame_probe::statusKb("VmRSS:")) +
                                " peak_resident_kB=" + std::to_string(frame_probe::statusKb("VmHWM:")));
        frame_probe::whenAtRest(m_grid, [this](bool rested) {
            m_rested = rested;
            if (m_name == "switches")
                nextSwitch();
            else
                switchTo("live", [this] { afterSwitch(); });
        });
    }

    bool shows(const std::string &kind) const
    {
        if (kind == "home")
            return frame_probe::shownInWindow(frame_probe::viewItem(m_row, 0));
        // An unknown kind gives a null model and a count of 0, which never counts as shown.
        const CardModel *model = modelOf(kind);
        const int count = model ? model->count() : 0;
        // The grid must be visible, bound to this kind's model, agree with its count, hold at
        // least one card and show its first cell, so a frame drawn before the model swap or before
        // the cards arrive does not count.
        return m_grid->isVisible() && m_grid->property("model").value<QObject *>() == model &&
               m_grid->property("count").toInt() == count && count > 0 &&
               frame_probe::shownInWindow(frame_probe::viewItem(m_grid, 0));
    }

    // A click on the tab of `kind`, timed to the frame that shows its page.
    void switchTo(const std::string &kind, std::function<void()> then)
    {
        QQuickItem *button = tab(kind);
        if (!button)
            frame_probe::fail("the minimal window has no tab for " + kind);
        // The expectation is in place before the click goes out, and `inputPosted` is told after
        // it.
        m_probe.expect([this, kind] { return shows(kind); },
                       [this, then](qint64 frame) {
                           // Measured from the time the click was posted to the matching frame, in
                           // milliseconds.
                           m_switches.push_back(ms(frame - m_inputNs));
                           m_lastStages = m_probe.stages(m_inputNs, frame);
                           then();
                       });
        m_inputNs = frame_probe::postClick(m_probe.window(), frame_probe::centreOf(button));
        m_probe.inputPosted();
    }

    void nextSwitch()
    {
        // `m_switches` holds one time per finished step, so its size is also the index of the next
        // step.
        const std::vector<std::string> &steps = frame_probe::switchSteps();
        if (m_switches.size() == steps.size())
            frame_probe::finish(frame_probe::switchFigures(m_switches) +
                                " at_rest=" + std::to_string(int(m_rested)));
        switchTo(steps[m_switches.size()], [this] {
            frame_probe::whenAtRest(m_grid, [this](bool rested) {
                // `m_rested` stays true only if the grid came to rest after the startup and after
                // every step.
                m_rested = m_rested && rested;
                nextSwitch();
            });
        });
    }

    void afterSwitch()
    {
        // The grid is allowed to rest after the switch to the live channels before the task's own
        // input starts.
        frame_probe::whenAtRest(m_grid, [this](bool rested) {
            m_rested = m_rested && rested;
            if (m_name == "search")
                type();
            else if (m_name == "wheel")
                wheel();
            else
                scroll();
        });
    }

    void type()
    {
        // The focus must be on the field, or the posted key would not reach it and the timer would
        // never start.
        m_search->forceActiveFocus();
        if (m_probe.window()->activeFocusItem() != m_search)
            frame_probe::fail("the search field did not take the focus");
        const QString query = QStringLiteral("5");
        CardModel *cards = modelOf("live");
        // Met only when the filter has run with this query and the live grid shows its first cell
        // again.
        m_probe.expect([this, query, cards] { return cards->filtered == query && shows("live"); },
                       [this, cards](qint64 frame) {
                           frame_probe::finish(
                               "key_to_frame_ms=" + std::to_string(ms(frame - m_inputNs)) +
                               " pause_to_frame_ms=" + std::to_string(ms(frame - cards->filterCalledNs)) +
                               m_probe.stages(cards->filterCalledNs, frame, false) + " hits=" +
                               std::to_string(cards->count()) + " at_rest=" + std::to_string(int(m_rested)));
                       });
        // The key edits the field, which restarts the pause timer, and `filter` runs 180 ms after
        // that.
        m_inputNs = frame_probe::postKey(m_probe.window(), Qt::Key_5, query);
        m_probe.inputPosted();
    }

    void scroll()
    {
        // A fresh frame log for the flick, from which `gaps` takes the frames between the flick's
        // start and end.
        m_probe.startLog();
        frame_probe::flickThrough(m_grid, [this](qint64 from, qint64 to) {
            const frame_probe::FrameGaps g = frame_probe::gaps(m_probe.stopLog(), from, to);
            frame_probe::finish("longest_frame_ms=" + std::to_string(g.longestMs) + " frames=" +
                                std::to_string(g.frames) + " over_16ms=" + std::to_string(g.over16ms) +
                                " cell_width=" + std::to_string(m_grid->property("cellWidth").toDouble()) +
                                " cell_height=" + std::to_string(m_grid->property("cellHeight").toDouble()) +
                                " at_rest=" + std::to_string(int(m_rested)));
        });
    }

    void wheel()
    {
        // The figures are per-notch times, reported as their largest and median.
        frame_probe::wheelThrough(m_probe, m_grid, [this](std::vector<double> notches) {
            frame_probe::finish("longest_notch_ms=" + std::to_string(frame_probe::largestOf(notches)) +
                                " median_notch_ms=" + std::to_string(frame_probe::medianOf(notches)) +
                                " notches=" + std::to_string(notches.size()) +
                                " at_rest=" + std::to_string(int(m_rested)));
        });
    }

    frame_probe::Probe m_probe;
    std::vector<CardModel *> m_models;
    std::vector<std::string> m_kinds;
    std::string m_name;
    QQuickItem *m_row = nullptr;
    QQuickItem *m_grid = nullptr;
    QQuickItem *m_search = nullptr;
    qint64 m_inputNs = 0;
    std::vector<double> m_switches;
    std::string m_lastStages;
    bool m_rested = true;
};

} // namespace

int main(int argc, char **argv)
{
    // The same graphics choice as the program, so both draw through the same path.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    // With fewer than three arguments only the empty window is shown, with no task, catalogue or
    // probe.
    if (argc < 4) {
        engine.loadData(
            "import QtQuick\nWindow { width: 1280; height: 800; visible: true; color: \"black\" }\n");
        return app.exec();
    }
    const std::string task = argv[1];
    if (task != "startup" && task != "switches" && task != "search" && task != "scroll" && task != "wheel")
        frame_probe::fail("unknown task " + task);
    std::vector<std::string> kinds;
    // The order of KINDS sets the order of the models and tabs, and its first kind fills the home
    // row.
    for (const QString &kind : QString::fromLocal8Bit(argv[3]).split(u','))
        kinds.push_back(kind.toStdString());

    // `owned` keeps the models alive until main returns, while the raw pointers go to the reader
    // thread, QML and Task.
    std::vector<std::unique_ptr<CardModel>> owned;
    std::vector<CardModel *> models;
    QList<QObject *> objects;
    for (size_t k = 0; k < kinds.size(); ++k) {
        owned.push_back(std::make_unique<CardModel>());
        models.push_back(owned.back().get());
        objects.append(owned.back().get());
    }
    // The catalogue is read while the window starts.
    std::thread reader([models, path = QString::fromLocal8Bit(argv[2]), kinds] {
        std::vector<std::vector<Card>> read = readCatalogue(path, kinds);
        for (size_t k = 0; k < models.size(); ++k)
            QMetaObject::invokeMethod(models[k], [model = models[k], cards = std::move(read[k])]() mutable {
                model->setCards(std::move(cards));
            });
    });
    reader.detach();

    QStringList kindNames;
    for (const std::string &kind : kinds)
        kindNames.append(QString::fromStdString(kind));
    QNetworkAccessManager network;
    // The engine takes ownership of the provider, and `network` outlives the engine, being
    // declared after it.
    engine.addImageProvider(QStringLiteral("poster"), new PosterProvider(&network));
    engine.setInitialProperties(
        {{QStringLiteral("models"), QVariant::fromValue(objects)}, {QStringLiteral("kinds"), kindNames}});
    engine.loadData(kScreen);
    // The QML's root object is the Window, so anything else leaves `window` null.
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        frame_probe::fail("the minimal window did not load");
    // `run` lives on main's stack for the whole event loop, which the probe's callbacks need.
    Task run(window, models, kinds, task);
    run.start();
    return app.exec();
}

#include "minimal_quick.moc"
