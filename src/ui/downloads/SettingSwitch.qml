import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// An on/off switch that takes the focus and flips with the activation keys.
TvFocusable {
    id: root

    property bool checked: false

    signal toggled(bool on)

    implicitWidth: 52
    implicitHeight: 30
    radius: 15
    onTap: if (root.enabled) root.toggled(!root.checked)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Theme.accent : Theme.track
        Rectangle {
            x: root.checked ? parent.width - width - 4 : 4
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: 11
            color: "white"
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    TapHandler {
        enabled: root.enabled
        onTapped: root.tap()
    }
}
