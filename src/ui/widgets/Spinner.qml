import QtQuick
import Palimor.Ui

// Something loads: a turning arc over the whole box, in the accent colour unless told otherwise,
// so it reads on the dark page as on the light one, and inside a small button too.
Item {
    id: root

    property color color: Theme.accent
    property bool running: true

    implicitWidth: 24
    implicitHeight: 24

    Canvas {
        id: arc
        anchors.fill: parent
        readonly property real line: Math.max(2, Math.round(Math.min(width, height) / 9))
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const radius = (Math.min(width, height) - line) / 2
            if (radius <= 0)
                return
            ctx.lineWidth = line
            ctx.lineCap = "round"
            ctx.strokeStyle = root.color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, radius, 0, 1.5 * Math.PI)
            ctx.stroke()
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        Connections {
            target: root
            function onColorChanged() { arc.requestPaint() }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.running && root.visible
        }
    }
}
