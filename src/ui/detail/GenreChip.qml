import QtQuick
import Palimor.Ui

// A genre of a title page: a tap shows the section of the title's kind filtered by it.
Tappable {
    id: root

    property string genre

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 30
    radius: 12

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.12)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.3)
    }
    PlainText {
        id: label
        anchors.centerIn: parent
        text: root.genre
        color: "white"
        font.pixelSize: 13
    }
}
