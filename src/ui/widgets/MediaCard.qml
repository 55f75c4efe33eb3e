pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// The poster card of one item: poster with year, marks and progress, then the name and the extra
// lines. A channel with a guide shows its programme on air in place of the extra lines and the
// programme's bar in place of the progress bar. A tap or an activation key opens the item; a long
// press or a right click asks for the card's menu when it has one.
TvFocusable {
    id: root

    required property UiServices services
    property string itemId
    property string name
    property int kind: 0
    property string logo
    property string year
    property real progress: 0
    property bool watched: false
    property bool favourite: false
    property string subtitle
    property string epgPlaylistId
    property string epgStreamId
    property bool portrait: false
    property bool hasActions: false
    // The catalogue item (the grid's `item` role), for the film database's poster.
    property var item

    signal menuRequested(real x, real y)

    // A grid of mixed kinds gives every card the same poster box; the item's own shape is kept
    // inside it.
    property real boxHeight: -1
    readonly property real ownPosterHeight: MediaCardRules.posterHeight(kind, width)
    readonly property real posterHeight: boxHeight >= 0 ? boxHeight : ownPosterHeight
    readonly property bool onAir: guide.onAir
    readonly property bool showsProgress: !onAir && progress > 0.01
    readonly property var subtitleLines: onAir || subtitle === "" ? [] : subtitle.split(" · ")

    radius: 10
    focusScale: 1.06
    height: column.height

    Accessible.role: Accessible.Button
    Accessible.name: name

    // Without a key it draws once and does not follow the guide.
    EpgWatch {
        id: guide
        services: root.services
        playlistId: root.epgPlaylistId
        streamId: root.epgStreamId
    }

    Column {
        id: column
        width: root.width
        spacing: 0

        Item {
            id: posterBox
            width: root.width
            height: root.posterHeight
            opacity: root.watched ? 0.62 : 1

            RemotePoster {
                id: poster
                anchors.fill: parent
                radius: 10
                services: root.services
                url: root.logo
                item: root.item
                fit: MediaCardRules.coversBox(root.kind) && Math.abs(root.posterHeight - root.ownPosterHeight) < 1
                     ? Image.PreserveAspectCrop : Image.PreserveAspectFit
                icon: MediaCardRules.iconOf(root.kind)
                label: MediaCardRules.initialsOf(root.name)
            }
            EpgProgressBar {
                objectName: "guideBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: root.onAir
                value: guide.currentProgress
                color: Theme.accent
            }
            Rectangle {
                objectName: "progressBar"
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                height: 3
                width: parent.width * Math.min(1, Math.max(0, root.progress))
                visible: root.showsProgress
                color: Theme.accent
            }
            Row {
                x: 6
                y: 6
                spacing: 4
                YearBadge {
                    year: root.year
                }
                Icon {
                    visible: root.favourite
                    name: "favorite"
                    size: 16
                    color: "white"
                }
            }
            Loader {
                active: root.watched
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 6
                sourceComponent: Rectangle {
                    width: 22
                    height: 22
                    radius: 11
                    color: Theme.accent
                    Icon { anchors.centerIn: parent; name: "check"; size: 16; color: "white" }
                }
            }
        }
        Item { width: 1; height: 7 }
        PlainText {
            width: root.width
            text: root.name
            font.pixelSize: 12
            // Lines 1.45 times the text size, as the grid's row height counts them.
            lineHeightMode: Text.FixedHeight
            lineHeight: 1.45 * 12
            maximumLineCount: 2
            wrapMode: Text.Wrap
            height: 2 * 1.45 * 12
        }
        PlainText {
            objectName: "programmeLine"
            visible: root.onAir
            width: root.width
            text: guide.currentTitle
            color: Theme.accent
            font.pixelSize: 10
            lineHeightMode: Text.FixedHeight
            lineHeight: 1.45 * 10
            maximumLineCount: 1
        }
        Repeater {
            model: root.subtitleLines
            delegate: PlainText {
                required property string modelData
                width: root.width
                text: modelData
                color: Theme.accent
                font.pixelSize: 10
                lineHeightMode: Text.FixedHeight
                lineHeight: 1.45 * 10
                maximumLineCount: 1
            }
        }
    }

    TapHandler {
        // Qt 6.4 still reports the release after a long press as a tap: a long press is never one.
        property bool held: false
        acceptedButtons: Qt.LeftButton
        onPressedChanged: if (pressed) held = false
        onTapped: if (!held) root.tap()
        onLongPressed: {
            held = true
            if (root.hasActions)
                root.menuRequested(point.position.x, point.position.y)
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed && root.hasActions) root.menuRequested(point.position.x, point.position.y)
    }
}
