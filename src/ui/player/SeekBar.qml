import QtQuick
import Palimor.Ui

// The seek bar of on-demand media: where playback is, how far it is buffered, and a drag that
// seeks when it ends.
Item {
    id: bar

    required property PlayerPageModel model
    property bool interactive: true

    readonly property real range: Math.max(1, model.seekMax)
    readonly property real thumbRadius: model.dragging ? 8 : 6

    implicitHeight: 24

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 3
        radius: 1.5
        color: "#55FFFFFF"
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: track.width * Math.min(1, bar.model.bufferedValue / bar.range)
        height: 3
        radius: 1.5
        color: "#99FFFFFF"
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: track.width * Math.min(1, bar.model.seekValue / bar.range)
        height: 3
        radius: 1.5
        color: Theme.accent
    }
    Rectangle {
        x: track.width * Math.min(1, bar.model.seekValue / bar.range) - width / 2
        anchors.verticalCenter: parent.verticalCenter
        width: bar.thumbRadius * 2
        height: width
        radius: width / 2
        color: Theme.accent
    }
    MouseArea {
        anchors.fill: parent
        enabled: bar.interactive
        preventStealing: true
        function valueAt(x) {
            return Math.max(0, Math.min(1, x / width)) * bar.model.seekMax
        }
        onPressed: (mouse) => bar.model.dragStart(valueAt(mouse.x))
        onPositionChanged: (mouse) => { if (pressed) bar.model.dragMove(valueAt(mouse.x)) }
        onReleased: bar.model.dragEnd()
        onCanceled: bar.model.dragEnd()
    }
}
