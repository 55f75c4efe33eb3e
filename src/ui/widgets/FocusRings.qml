import QtQuick
import Palimor.Ui

// The one focus look of the program: a white ring 3 wide on the control's bounds and a ring in
// the accent colour 2 wide inside it, drawn over the control while it shows the focus, with a
// dark line 2 wide round the white one, so the rings read on a light page as on a dark one or a
// picture (on a light page an accent-filled button shows nothing but the white ring otherwise).
// Made only while shown: a grid holds hundreds of controls.
Loader {
    id: rings

    property bool shown: false
    property real radius: 12

    objectName: "focusRings"
    z: 1000
    active: shown
    sourceComponent: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: -2
            color: "transparent"
            radius: rings.radius + 5
            border.width: 2
            border.color: Qt.rgba(0, 0, 0, 0.55)
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: rings.radius + 3
            border.width: 3
            border.color: "white"
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            color: "transparent"
            radius: rings.radius
            border.width: 2
            border.color: Theme.accent
        }
    }
}
