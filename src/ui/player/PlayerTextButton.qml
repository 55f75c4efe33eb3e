import QtQuick
import Palimor.Ui

// A button with a text over the video, filled with the accent or plain.
TvFocusable {
    id: root

    property string text
    property string icon
    property bool filled: false

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 36
    radius: 18
    focusScale: 1.04

    Accessible.role: Accessible.Button
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.filled ? Theme.accentFill : pointer.containsMouse ? "#33FFFFFF" : "transparent"
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Icon {
            visible: root.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 18
            color: "white"
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: "white"
            font.pixelSize: 14
            font.bold: root.filled
        }
    }
    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.tap()
    }
}
