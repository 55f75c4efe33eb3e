import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The home section: the invitation to add a playlist, the progress while the catalogue loads, or
// the search bar over the search results or the carousel and the rows of cards.
FocusScope {
    id: homePage
    objectName: "homePage"

    property alias model: homeModel
    // How often the carousel turns by itself, in milliseconds.
    property int carouselAdvanceMs: 8000

    // The window's form factor. The sizes below are those of the desktop layout, the one the
    // window always asks for; the program has no other.
    readonly property bool desktop: FormFactorScope.desktop
    readonly property real margin: 28

    HomeModel {
        id: homeModel
        services: EngineServices.services
        page: homePage
    }

    // No playlist yet.
    Column {
        objectName: "homeEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * homePage.margin, 460)
        spacing: 12
        visible: homeModel.pageState === HomeModel.NoPlaylist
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
            objectName: "homeAddPlaylist"
            anchors.horizontalCenter: parent.horizontalCenter
            width: addRow.implicitWidth + 40
            height: 46
            radius: 23
            onTap: homeModel.addPlaylist()
            Rectangle { anchors.fill: parent; radius: 23; color: Theme.accentFill }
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
        visible: homeModel.pageState === HomeModel.Loading
        Spinner {
            width: 28
            height: 28
            running: parent.visible
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainText {
            text: homeModel.loadingText
            color: Theme.hint
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Flickable {
        id: scroller
        objectName: "homeContent"
        anchors.fill: parent
        visible: homeModel.pageState === HomeModel.Content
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
                // Down lands on the first result, whichever card lies below the field's middle.
                Keys.onDownPressed: (event) => {
                    const first = homeModel.searching ? results.firstCard() : null
                    if (first)
                        first.forceActiveFocus(Qt.TabFocusReason)
                    else
                        event.accepted = false
                }
                x: homePage.margin
                width: content.width - 2 * homePage.margin
                height: 46
                placeholder: qsTr("Buscar películas y series")
                clearable: homeModel.searchInput !== ""
                onEdited: (text) => homeModel.setSearch(text)
                onCleared: homeModel.clearSearch()
                // A search emptied elsewhere (a change of section) empties the field too.
                Component.onCompleted: text = homeModel.searchInput
                Connections {
                    target: homeModel
                    function onStateChanged() {
                        if (search.text !== homeModel.searchInput)
                            search.text = homeModel.searchInput
                    }
                }
            }

            GlobalSearchResults {
                id: results
                visible: homeModel.searching
                width: content.width
                margin: homePage.margin
                query: homeModel.searchApplied
                onOpen: (item) => homeModel.open(item)
            }

            Loader {
                id: carouselLoader
                objectName: "homeCarouselLoader"
                width: content.width
                active: !homeModel.searching && homeModel.slides.length > 0
                visible: active
                height: active ? 480 : 0
                // Another set of slides makes a new carousel, which starts at the first.
                property string key: homeModel.slidesKey
                onKeyChanged: if (active) { active = false; active = Qt.binding(() => !homeModel.searching && homeModel.slides.length > 0) }
                // With the focus in the carousel the page stands at its top, search bar in view.
                Connections {
                    target: carouselLoader.item
                    function onFocusInsideChanged() {
                        if (carouselLoader.item.focusInside)
                            Qt.callLater(() => FocusNavigator.reveal(search))
                    }
                }
                sourceComponent: HomeCarousel {
                    home: homeModel
                    slides: homeModel.slides
                    advanceMs: homePage.carouselAdvanceMs
                }
            }

            HomeRows {
                visible: !homeModel.searching
                width: content.width
                margin: homePage.margin
                home: homeModel
            }
        }
    }
}
