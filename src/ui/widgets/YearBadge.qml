import QtQuick
import Palimor.Ui

// The year in the corner of a poster, in small white figures on a dark box; nothing without one.
Rectangle {
    id: root

    property string year

    visible: year !== ""
    width: visible ? label.implicitWidth + MediaCardRules.badgePadding : 0
    height: visible ? MediaCardRules.badgeHeight : 0
    radius: MediaCardRules.badgeRadius
    color: MediaCardRules.badgeColor

    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Año") + " " + root.year

    PlainText {
        id: label
        anchors.centerIn: parent
        text: root.year
        color: "white"
        font.pixelSize: MediaCardRules.badgePixelSize
        font.bold: true
    }
}
