import QtQuick
import Palimor.Ui

// One programme of the guide sheet: its times, an "AHORA" badge and the elapsed bar while on air,
// its title and, when it has details, a chevron that opens them.
Tappable {
    id: root

    required property int index
    required property string timeRange
    required property string title
    required property string details
    required property bool hasDetails
    required property bool onAir
    required property real progress
    required property string remaining
    required property bool expanded

    signal toggled(int row)

    // A row as wide as its clipped list: grown it would lose its edges, so the rings alone mark it.
    focusScale: 1

    // Lines below the first start under the title.
    readonly property real titleIndent: titleText.x

    // Every row is a stop of the list's keys, so the whole guide can be read; only a row with
    // details opens.
    tappable: hasDetails
    focus: ListView.isCurrentItem
    radius: 8
    height: content.implicitHeight + 14
    onTap: root.toggled(root.index)

    Column {
        id: content
        x: 8
        y: 7
        width: root.width - 16
        spacing: 6

        Row {
            width: parent.width
            spacing: 8
            // The times of every row line up: their digits take one width whatever the font.
            Item {
                width: 92
                height: times.height
                clip: times.width > width
                TabularText {
                    id: times
                    objectName: "times"
                    text: root.timeRange
                    color: root.onAir ? Theme.accentText : Theme.hint
                    font.pixelSize: 13
                }
            }
            Rectangle {
                visible: root.onAir
                width: visible ? badge.implicitWidth + 10 : 0
                height: 18
                radius: 4
                color: Theme.accentFill
                PlainText {
                    id: badge
                    anchors.centerIn: parent
                    text: qsTr("AHORA")
                    color: Theme.onAccent
                    font.pixelSize: 10
                    font.bold: true
                }
            }
            PlainText {
                id: titleText
                width: parent.width - 92 - 8 - (root.onAir ? 8 + badge.implicitWidth + 10 : 0)
                       - (root.hasDetails ? 8 + 20 : 0)
                text: root.title
                TextRole.elides: true
                TextRole.fromData: true
                font.pixelSize: 14
                font.weight: root.onAir ? Font.DemiBold : Font.Normal
                wrapMode: Text.Wrap
                maximumLineCount: 2
            }
            Icon {
                visible: root.hasDetails
                name: root.expanded ? "expand_less" : "expand_more"
                size: 20
                color: Theme.hint
            }
        }
        Row {
            x: root.titleIndent
            visible: root.onAir
            spacing: 8
            EpgProgressBar {
                width: 120
                anchors.verticalCenter: parent.verticalCenter
                value: root.progress
                color: Theme.accent
            }
            PlainText {
                text: root.remaining
                color: Theme.hint
                font.pixelSize: 12
            }
        }
        PlainText {
            x: root.titleIndent
            width: parent.width - root.titleIndent
            visible: root.expanded
            text: root.details
            TextRole.fromData: true
            color: Theme.textDim
            font.pixelSize: 13
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
    }
}
