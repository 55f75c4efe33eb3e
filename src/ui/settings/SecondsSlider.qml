import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A slider 150 wide from 5 to `max` in steps of 5, and its label in seconds. Focused, it wears the
// focus rings; Left and Right move it.
Row {
    id: root

    property real value
    property real max: 120
    property string label

    signal moved(real value)

    spacing: 10

    Slider {
        id: slider
        anchors.verticalCenter: parent.verticalCenter
        width: 150
        from: 5
        to: root.max
        stepSize: 5
        snapMode: Slider.SnapAlways
        value: Math.min(Math.max(root.value, 5), root.max)
        activeFocusOnTab: true
        // The filled part in the accent, the rest as a switch's track, the knob white.
        palette.dark: Theme.accent
        palette.midlight: Theme.track
        palette.mid: Theme.track
        palette.window: "white"
        palette.light: "white"
        onMoved: root.moved(value)

        FocusRings {
            anchors.fill: parent
            anchors.margins: -4
            radius: 8
            shown: slider.activeFocus && FocusNavigator.highlight
        }
    }
    PlainText {
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        horizontalAlignment: Text.AlignRight
        text: root.label
        font.pixelSize: 13
    }
}
