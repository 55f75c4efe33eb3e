import QtQuick
import Palimor.Ui

// A thin bar in the accent colour: filled to `value`, or a segment moving endlessly while the
// amount is unknown.
Rectangle {
    id: root

    property real value: 0
    property bool indeterminate: false

    implicitHeight: 4
    radius: height / 2
    color: Theme.inputFill
    clip: true

    Rectangle {
        visible: !root.indeterminate
        width: root.width * Math.max(0, Math.min(1, root.value))
        height: parent.height
        radius: parent.radius
        color: Theme.accent
    }
    Rectangle {
        id: moving
        visible: root.indeterminate
        width: root.width * 0.3
        height: parent.height
        radius: parent.radius
        color: Theme.accent
        NumberAnimation on x {
            running: root.indeterminate && root.visible
            from: -moving.width
            to: root.width
            duration: 1400
            loops: Animation.Infinite
        }
    }
}
