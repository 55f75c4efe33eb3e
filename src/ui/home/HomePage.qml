pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The home section: the invitation to add a playlist, the progress while the catalogue loads, or
// the search bar over the search results or the carousel and the rows of cards.
FocusScope {
    id: page
    objectName: "homePage"

    required property UiServices services
    property alias model: home
    // How often the carousel turns by itself, in milliseconds.
    property int carouselAdvanceMs: 8000

    signal addPlaylist()

    readonly property real margin: 28

    HomeModel {
        id: home
        services: page.services
        onAddPlaylistRequested: page.addPlaylist()
    }

    // No playlist yet.
    Column {
        objectName: "homeEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * page.margin, 460)
        spacing: 12
        visible: home.pageState === HomeModel.NoPlaylist
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "playlist_play"
            size: 64
            color: Theme.hint
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Todavía no hay listas")
            font.pixelSize: 22
            font.bold: true
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.hint
            text: qsTr("Agrega tu lista M3U, M3U8, JSON, un bouquet de Enigma2 o tu cuenta Xtream Codes para empezar.")
        }
        Item { width: 1; height: 6 }
        Tappable {
            objectName: "agregarLista"
            anchors.horizontalCenter: parent.horizontalCenter
            width: addRow.implicitWidth + 40
            height: 46
            radius: 23
            onTap: home.addPlaylist()
            Rectangle { anchors.fill: parent; radius: 23; color: Theme.accent }
            Row {
                id: addRow
                anchors.centerIn: parent
                spacing: 8
                Icon { name: "add"; size: 20; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                PlainText {
                    text: qsTr("Agregar lista")
                    color: "white"
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    // The catalogue of the selected playlist is not there yet.
    Row {
        objectName: "homeLoading"
        anchors.centerIn: parent
        spacing: 12
        visible: home.pageState === HomeModel.Loading
        BusyIndicator {
            width: 28
            height: 28
            running: parent.visible
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainText {
            text: home.loadingText
            color: Theme.hint
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Flickable {
        id: scroller
        objectName: "homeContent"
        anchors.fill: parent
        visible: home.pageState === HomeModel.Content
        contentWidth: width
        contentHeight: content.height + 40
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        onMovementStarted: Qt.inputMethod.hide()
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: content
            width: scroller.width
            topPadding: 18
            spacing: 30

            SearchPill {
                id: search
                objectName: "homeSearch"
                x: page.margin
                width: content.width - 2 * page.margin
                height: 46
                placeholder: qsTr("Buscar películas y series")
                clearable: home.searchInput !== ""
                onEdited: (text) => home.setSearch(text)
                onCleared: home.clearSearch()
                // A search emptied elsewhere (a change of section) empties the field too.
                Component.onCompleted: text = home.searchInput
                Connections {
                    target: home
                    function onStateChanged() {
                        if (search.text !== home.searchInput)
                            search.text = home.searchInput
                    }
                }
            }

            GlobalSearchResults {
                visible: home.searching
                width: content.width
                margin: page.margin
                services: page.services
                query: home.searchApplied
                onOpen: (item) => home.open(item)
            }

            Loader {
                id: carouselLoader
                objectName: "homeCarouselLoader"
                width: content.width
                active: !home.searching && home.slides.length > 0
                visible: active
                height: active ? 480 : 0
                // Another set of slides makes a new carousel, which starts at the first.
                property string key: home.slidesKey
                onKeyChanged: if (active) { active = false; active = Qt.binding(() => !home.searching && home.slides.length > 0) }
                sourceComponent: HomeCarousel {
                    services: page.services
                    home: home
                    slides: home.slides
                    advanceMs: page.carouselAdvanceMs
                }
            }

            HomeRows {
                visible: !home.searching
                width: content.width
                margin: page.margin
                services: page.services
                home: home
            }
        }
    }
}
