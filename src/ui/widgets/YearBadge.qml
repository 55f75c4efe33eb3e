import QtQuick
import Palimor.Ui

// The year in the corner of a poster, in small white figures on a dark box; nothing without one.
Rectangle {
    id: root

    property string year

    visible: year !== ""
    width: visible ? label.implicitWidth + 8 : 0
    height: visible ? 18 : 0
    radius: 4
    color: "#B3000000"

    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Año") + " " + root.year

    PlainText {
        id: label
        anchors.centerIn: parent
        text: root.year
        color: "white"
        font.pixelSize: 11
        font.bold: true
    }
}
