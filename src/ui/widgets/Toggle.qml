import QtQuick
import Palimor.Ui

// An on/off switch that takes focus; a tap or an activation key asks for the other state.
TvFocusable {
    id: root

    property bool checked: false

    signal toggled(bool on)

    implicitWidth: 46
    implicitHeight: 28
    radius: 14
    tappable: enabled
    onTap: toggled(!checked)

    Accessible.role: Accessible.CheckBox
    Accessible.checked: checked

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Theme.accent : Theme.track
        Rectangle {
            width: parent.height - 6
            height: width
            radius: width / 2
            y: 3
            x: root.checked ? parent.width - width - 3 : 3
            // Disabled, the knob is hollow: the switch keeps its state and reads as out of reach.
            color: root.enabled ? "white" : "transparent"
            border.width: root.enabled ? 0 : 2
            border.color: "white"
            Behavior on x {
                NumberAnimation { duration: 120 }
            }
        }
    }
    TapHandler {
        enabled: root.enabled
        onTapped: root.tap()
    }
}
