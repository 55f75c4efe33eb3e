import QtQuick
import Palimor.Ui

// A titled group of the settings page: the icon and title above a card holding its rows, each row
// drawing the faint line that parts it from the one above.
Column {
    id: group

    property string title
    property string icon
    default property alias rows: card.data

    spacing: 8

    Row {
        leftPadding: 4
        spacing: 8
        Icon { anchors.verticalCenter: parent.verticalCenter; name: group.icon; size: 18; color: Theme.hint }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: group.title
            color: Theme.hint
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
    Rectangle {
        width: group.width
        height: card.implicitHeight
        radius: 14
        color: Theme.card
        border.color: Theme.divider

        Column {
            id: card
            width: parent.width
        }
    }
}
