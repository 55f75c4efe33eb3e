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
    opacity: enabled ? 1 : 0.45
    onTap: toggled(!checked)

    Accessible.role: Accessible.CheckBox
    Accessible.checked: checked

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Theme.accent : Theme.inputFill
        border.color: Theme.divider
        Rectangle {
            width: parent.height - 6
            height: width
            radius: width / 2
            y: 3
            x: root.checked ? parent.width - width - 3 : 3
            color: "white"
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
