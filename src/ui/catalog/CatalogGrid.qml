pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The section catalogue: the genre header, then the grid of the visible items or, without any,
// the empty state.
FocusScope {
    id: root

    property alias grid: grid
    property alias gridGroup: gridGroup

    // The card of the item played last becomes the current one, in view, so the focus comes back
    // to it; an item the grid no longer shows leaves the grid as it is.
    function showPlayed(itemId) {
        const row = catalog.items.rowOf(itemId)
        if (row < 0)
            return
        grid.currentIndex = row
        grid.positionViewAtIndex(row, GridView.Contain)
    }

    CatalogModel {
        id: catalog
        services: EngineServices.services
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

            // The focused card grows a little: one animation for the whole grid.
            property real grow: 1.06
            NumberAnimation {
                id: growing
                target: grid
                property: "grow"
                from: 1
                to: 1.06
                duration: 160
                easing.type: Easing.OutCubic
            }
            onCurrentIndexChanged: if (activeFocus && FocusNavigator.highlight) growing.restart()

            // The shown rows, whose programmes on air the model follows; none while the grid is
            // hidden behind a page without it (it keeps its rows then).
            function reportShown() {
                if (!visible) {
                    catalog.items.showRows(0, -1)
                    return
                }
                const columns = Math.max(1, Math.floor(width / cellWidth))
                const top = Math.max(0, contentY - originY - topMargin)
                const first = Math.floor(top / cellHeight) * columns
                const last = Math.ceil((top + height) / cellHeight) * columns - 1
                catalog.items.showRows(first, Math.min(last, count - 1))
            }
            onContentYChanged: reportShown()
            onHeightChanged: reportShown()
            onWidthChanged: reportShown()
            onCountChanged: reportShown()
            onCellHeightChanged: reportShown()
            onVisibleChanged: reportShown()
            Component.onCompleted: reportShown()

            // The focused card comes to the middle of the grid.
            onActiveFocusChanged: if (activeFocus && currentItem) FocusNavigator.reveal(currentItem)
            onCurrentItemChanged: if (activeFocus && currentItem) FocusNavigator.reveal(currentItem)

            // The card drawn under a point of the window, or null.
            function cardAt(point) {
                const inContent = grid.contentItem.mapFromItem(null, point.scenePosition.x, point.scenePosition.y)
                const index = grid.indexAt(inContent.x, inContent.y)
                const card = index >= 0 ? grid.itemAtIndex(index) : null
                if (!card)
                    return null
                const at = card.mapFromItem(null, point.scenePosition.x, point.scenePosition.y)
                return at.x >= card.inset && at.x <= card.width - card.inset && at.y >= 0 && at.y <= card.height
                       ? card : null
            }
            function askMenu(card, point) {
                grid.currentIndex = card.index
                const at = card.mapFromItem(null, point.scenePosition.x, point.scenePosition.y)
                cardMenu.openFor(card.index, card, at.x, at.y, false)
            }
            // The Menu key and Shift+F10 open the focused card's menu over the middle of its poster.
            TvFocus.onMenuRequested: {
                const card = grid.currentItem
                if (card)
                    cardMenu.openFor(card.index, card, card.width / 2, card.posterHeight / 2, true)
            }

            // The activation keys open the focused card, which is the current one unless focused
            // otherwise.
            TvFocus.onActivated: {
                const focused = grid.Window.activeFocusItem
                const index = focused && focused.parent === grid.contentItem ? focused.index : grid.currentIndex
                if (index >= 0)
                    catalog.open(index)
            }

            // One tap handler for all the cards: a tap opens the card under it; a long press or a
            // right click asks for its menu. Qt 6.4 still reports the release after a long press
            // as a tap: a long press is never one.
            TapHandler {
                objectName: "cardTaps"
                property bool held: false
                acceptedButtons: Qt.LeftButton
                onPressedChanged: if (pressed) held = false
                onTapped: (eventPoint) => {
                    const card = grid.cardAt(eventPoint)
                    if (!held && card)
                        catalog.open(card.index)
                }
                onLongPressed: {
                    held = true
                    const card = grid.cardAt(point)
                    if (card)
                        grid.askMenu(card, point)
                }
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onPressedChanged: {
                    const card = pressed ? grid.cardAt(point) : null
                    if (card)
                        grid.askMenu(card, point)
                }
            }

            // One focus ring for all the cards, around the focused card's poster. It lies in the
            // cards' own layer, so it scrolls with them and stands where they stand.
            Item {
                objectName: "focusRing"
                parent: grid.contentItem
                readonly property Item card: grid.currentItem
                visible: card !== null && card.activeFocus && FocusNavigator.highlight
                x: card ? card.x : 0
                y: card ? card.y : 0
                width: card ? card.width : 0
                height: card ? card.height : 0
                readonly property real inset: card ? card.inset : 0
                scale: card ? card.scale : 1
                z: 1000
                Rectangle {
                    x: parent.inset
                    width: parent.width - 2 * parent.inset
                    height: parent.card ? parent.card.posterHeight : 0
                    color: "transparent"
                    radius: 13
                    border.width: 3
                    border.color: "white"
                }
                Rectangle {
                    x: parent.inset + 3
                    y: 3
                    width: parent.width - 2 * parent.inset - 6
                    height: (parent.card ? parent.card.posterHeight : 0) - 6
                    color: "transparent"
                    radius: 10
                    border.width: 2
                    border.color: Theme.accent
                }
            }

            delegate: MediaCard {
                id: card
                required property int index
                required itemId
                required name
                required kind
                required year
                required progress
                required watched
                required favourite
                required poster
                required posterFallback
                required initials
                required fallbackIcon
                required subtitleLines
                required onAir
                required programme
                required programmeProgress

                objectName: index === 0 ? "firstCard" : "card" + index
                // The card fills its cell's width, drawn in its middle.
                width: grid.cellWidth
                inset: (grid.cellWidth - catalog.cardWidth) / 2
                boxHeight: catalog.posterHeight
                focus: GridView.isCurrentItem
                // A card that Tab focuses becomes the current one: it is ringed and comes into view.
                onActiveFocusChanged: if (activeFocus && !GridView.isCurrentItem) grid.currentIndex = index
                readonly property bool focused: activeFocus && FocusNavigator.highlight
                scale: focused ? grid.grow : 1
                z: focused ? 1 : 0
                onPictureFailed: (source) => catalog.items.pictureFailed(index, source)
            }
        }
    }

    CardMenu {
        id: cardMenu
        onChosen: (row, action) => catalog.runAction(row, action)
        actionsFor: (row) => catalog.actionsAt(row)
    }
}
