import QtQuick
import Palimor.Ui

// A pill button of the carousel: white with black text (primary) or translucent white.
Tappable {
    id: button

    property string text
    property string icon
    property bool primary: false

    width: row.implicitWidth + 44
    height: 46
    radius: 23

    Accessible.role: Accessible.Button
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: 23
        color: button.primary ? "white" : "#33FFFFFF"
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            size: 22
            color: button.primary ? "black" : "white"
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.primary ? "black" : "white"
            font.pixelSize: 15
            font.bold: true
        }
    }
}
