import QtQuick
import Palimor.Ui

// One row of the player's settings sheet, drawn by its kind.
Tappable {
    id: row

    required property int index
    required property string kind
    required property string icon
    required property string title
    required property string value
    required property bool selected
    required property string detail

    tappable: kind !== "divider" && kind !== "info"
    radius: 8
    height: kind === "divider" ? 17 : kind === "info" ? info.implicitHeight + 24 : 52

    Accessible.role: Accessible.Button
    Accessible.name: row.title

    Rectangle {
        visible: row.kind === "divider"
        anchors.centerIn: parent
        width: parent.width - 32
        height: 1
        color: Theme.divider
    }
    Icon {
        id: glyph
        visible: row.kind !== "divider" && row.kind !== "info"
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        name: row.kind === "choice" ? "check" : row.icon
        size: 22
        color: row.kind === "choice" ? (row.selected ? Theme.accent : "transparent") : Theme.text
    }
    PlainText {
        visible: row.kind !== "divider" && row.kind !== "info"
        anchors.left: glyph.right
        anchors.leftMargin: 16
        anchors.right: valueText.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        font.pixelSize: 15
        font.weight: row.kind === "header" ? Font.Bold : row.selected ? Font.DemiBold : Font.Normal
    }
    PlainText {
        id: valueText
        visible: row.kind === "nav"
        anchors.right: chevron.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width * 0.4)
        text: row.value
        color: Theme.hint
        font.pixelSize: 14
    }
    Icon {
        id: chevron
        visible: row.kind === "nav"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron_right"
        size: 22
        color: Theme.hint
    }
    Column {
        id: info
        visible: row.kind === "info"
        x: 56
        y: 12
        width: parent.width - 72
        spacing: 4
        PlainText {
            width: parent.width
            text: row.title
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        PlainText {
            width: parent.width
            text: row.detail
            color: Theme.hint
            font.pixelSize: 13
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
    }
}
