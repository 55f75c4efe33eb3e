pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// The poster card of one item: poster with year, marks and progress, then the name and the extra
// lines. A tap or an activation key opens the item; a long press or a right click asks for the
// card's menu.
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

    signal menuRequested(real x, real y)

    readonly property real posterHeight: width * (portrait ? 1.5 : 0.606)
    readonly property var subtitleLines: subtitle === "" ? [] : subtitle.split(" · ")

    radius: 10
    focusScale: 1.06
    height: column.height

    Accessible.role: Accessible.Button
    Accessible.name: name

    Column {
        id: column
        width: root.width
        spacing: 0

        Rectangle {
            id: poster
            width: root.width
            height: root.posterHeight
            radius: 10
            color: Theme.card
            clip: true
            opacity: root.watched ? 0.62 : 1

            PlainText {
                anchors.centerIn: parent
                width: parent.width - 16
                horizontalAlignment: Text.AlignHCenter
                text: root.name.split(" ").filter(p => p !== "").slice(0, 2).map(p => p[0]).join("").toUpperCase()
                font.pixelSize: 26
                font.bold: true
                color: Theme.hint
            }
            Rectangle {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                height: 3
                width: parent.width * Math.min(1, Math.max(0, root.progress))
                visible: root.progress > 0.01
                color: Theme.accent
            }
            Row {
                x: 6
                y: 6
                spacing: 4
                Rectangle {
                    visible: root.year !== ""
                    width: yearText.implicitWidth + 8
                    height: 18
                    radius: 4
                    color: "#B3000000"
                    Accessible.name: qsTr("Año") + " " + root.year
                    PlainText {
                        id: yearText
                        anchors.centerIn: parent
                        text: root.year
                        color: "white"
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
                Icon {
                    visible: root.favourite
                    name: "favorite"
                    size: 16
                    color: "white"
                }
            }
            Rectangle {
                visible: root.watched
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 6
                width: 22
                height: 22
                radius: 11
                color: Theme.accent
                Icon { anchors.centerIn: parent; name: "check"; size: 16; color: "white" }
            }
        }
        Item { width: 1; height: 7 }
        PlainText {
            width: root.width
            text: root.name
            font.pixelSize: 12
            lineHeight: 1.45
            maximumLineCount: 2
            wrapMode: Text.Wrap
            height: 2 * 1.45 * 12
        }
        Repeater {
            model: root.subtitleLines
            delegate: PlainText {
                required property string modelData
                width: root.width
                text: modelData
                color: Theme.accent
                font.pixelSize: 10
                lineHeight: 1.45
                maximumLineCount: 1
            }
        }
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: root.tap()
        onLongPressed: if (root.hasActions) root.menuRequested(point.position.x, point.position.y)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed && root.hasActions) root.menuRequested(point.position.x, point.position.y)
    }
}
