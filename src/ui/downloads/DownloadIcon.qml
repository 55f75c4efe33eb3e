import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The symbol of a download's state: an arrow, a spinner while waiting, a progress ring with pause
// or play in its middle, a check mark, an exclamation mark.
Item {
    id: root

    // DownloadButtonModel.icon
    property string kind: "download"
    property real progress: 0
    property color foreground: Theme.text
    property real size: 20

    implicitWidth: size
    implicitHeight: size

    Icon {
        anchors.centerIn: parent
        visible: root.kind === "download" || root.kind === "done" || root.kind === "failed"
        name: root.kind === "done" ? "check" : root.kind === "failed" ? "priority_high" : "download"
        size: root.size
        color: root.kind === "done" ? Theme.accent : root.kind === "failed" ? Theme.warning : root.foreground
    }
    Spinner {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        visible: root.kind === "waiting"
        running: visible
        opacity: 0.6
        color: root.foreground
    }
    Canvas {
        id: ring
        anchors.fill: parent
        visible: root.kind === "pause" || root.kind === "resume"
        property real value: root.progress
        property color track: Qt.rgba(root.foreground.r, root.foreground.g, root.foreground.b, 0.2)
        onValueChanged: requestPaint()
        onTrackChanged: requestPaint()
        onVisibleChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = Math.min(width, height) / 2 - 2
            ctx.lineWidth = 2.5
            ctx.strokeStyle = track
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = Theme.accent
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * Math.max(0, Math.min(1, value)))
            ctx.stroke()
        }
    }
    Icon {
        anchors.centerIn: parent
        visible: ring.visible
        name: root.kind === "pause" ? "pause" : "play_arrow"
        size: root.size * 0.55
        color: root.foreground
    }
}
