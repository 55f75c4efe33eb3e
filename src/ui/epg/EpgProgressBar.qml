import QtQuick
import Palimor.Ui

// The thin bar of a programme on air: a dark track over the whole width and, centred on it, the
// elapsed part, which grows from the middle outwards.
Item {
    id: root

    property real value: 0
    property color color: Theme.accent
    readonly property real fillWidth: width * Math.max(0, Math.min(1, value))

    implicitHeight: 3
    height: 3

    Rectangle {
        objectName: "track"
        anchors.fill: parent
        color: "#8C000000"
    }
    Rectangle {
        objectName: "fill"
        x: (root.width - width) / 2
        width: root.fillWidth
        height: parent.height
        color: root.color
    }
}
