pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The section catalogue: the genre header, then the grid of the visible items or, without any,
// the empty state.
FocusScope {
    id: root

    required property UiServices services
    property alias grid: grid
    property alias gridGroup: gridGroup
    // The first card, which the shell's focus correction lands on.
    readonly property Item firstCard: grid.count > 0 ? grid.itemAtIndex(0) : null

    CatalogModel {
        id: catalog
        services: root.services
        page: root
    }

    Column {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        visible: catalog.hasGenre
        height: visible ? implicitHeight : 0
        topPadding: 16
        leftPadding: 20
        rightPadding: 20

        Item {
            width: header.width - 40
            height: 44
            Column {
                anchors.left: parent.left
                anchors.right: clearGenre.left
                anchors.verticalCenter: parent.verticalCenter
                PlainText {
                    width: parent.width
                    text: catalog.genreTitle
                    font.pixelSize: 22
                    font.bold: true
                }
                PlainText {
                    text: catalog.countLine
                    color: Theme.hint
                    font.pixelSize: 13
                }
            }
            Tappable {
                id: clearGenre
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: pill.implicitWidth + 28
                height: 34
                radius: 17
                onTap: catalog.clearGenre()
                Rectangle {
                    anchors.fill: parent
                    radius: 17
                    color: Theme.inputFill
                }
                Row {
                    id: pill
                    anchors.centerIn: parent
                    spacing: 6
                    Icon { name: "close"; size: 16; anchors.verticalCenter: parent.verticalCenter }
                    PlainText { text: qsTr("Quitar el género"); anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: header.height / 2
        visible: catalog.empty
        spacing: 10
        width: Math.min(parent.width - 40, 420)
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: catalog.emptyIcon
            size: 56
            color: Theme.hint
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: catalog.emptyTitle
            font.pixelSize: 18
            font.bold: true
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: catalog.emptyHelp
            color: Theme.hint
            wrapMode: Text.WordWrap
        }
    }

    FocusScope {
        id: gridGroup
        objectName: "grid"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !catalog.empty
        activeFocusOnTab: false
        focus: true

        GridView {
            id: grid
            objectName: "catalogGrid"
            anchors.fill: parent
            anchors.leftMargin: 20 - 7
            anchors.rightMargin: 20 - 7
            topMargin: 20
            bottomMargin: 20
            readonly property int columns: catalog.columnsFor(root.width)
            cellWidth: catalog.cardWidth + 14
            cellHeight: catalog.rowHeight + 18
            model: catalog.items
            focus: true
            keyNavigationEnabled: true
            clip: true
            cacheBuffer: 400
            boundsBehavior: Flickable.StopAtBounds
            highlightFollowsCurrentItem: false
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            delegate: Item {
                id: cell
                required property int index
                required property string itemId
                required property string name
                required property int kind
                required property string logo
                required property string year
                required property real progress
                required property bool watched
                required property bool favourite
                required property bool hasHistory
                required property string subtitle
                required property string epgPlaylistId
                required property string epgStreamId
                required property bool portrait
                required property var item

                width: grid.cellWidth
                height: grid.cellHeight

                MediaCard {
                    objectName: cell.index === 0 ? "firstCard" : "card" + cell.index
                    x: 7
                    width: catalog.cardWidth
                    boxHeight: catalog.posterHeight
                    focus: cell.GridView.isCurrentItem
                    services: root.services
                    itemId: cell.itemId
                    name: cell.name
                    kind: cell.kind
                    logo: cell.logo
                    year: cell.year
                    progress: cell.progress
                    watched: cell.watched
                    favourite: cell.favourite
                    subtitle: cell.subtitle
                    epgPlaylistId: cell.epgPlaylistId
                    epgStreamId: cell.epgStreamId
                    portrait: cell.portrait
                    item: cell.item
                    hasActions: true
                    onTap: catalog.open(cell.index)
                    onMenuRequested: (x, y) => {
                        grid.currentIndex = cell.index
                        cardMenu.openFor(cell.index, this, x, y)
                    }
                }
            }
        }
    }

    CardMenu {
        id: cardMenu
        onChosen: (row, action) => catalog.runAction(row, action)
        actionsFor: (row) => catalog.actionsAt(row)
    }
}
