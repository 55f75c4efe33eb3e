import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A round icon button over the video: white with a dark outline on nothing, so it reads on a bright
// picture too, or black on white when filled; dimmed while disabled. While the controls are hidden
// it takes neither clicks nor activation keys, but keeps the focus.
TvFocusable {
    id: root

    property string icon
    property real iconSize: 30
    property bool filled: false
    property string toolTip
    property bool interactive: true

    implicitWidth: iconSize + 22
    implicitHeight: iconSize + 22
    radius: width / 2
    focusScale: 1.06
    activationKeys: interactive

    Accessible.role: Accessible.Button
    Accessible.name: toolTip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.filled ? "white" : pointer.containsMouse ? "#33FFFFFF" : "transparent"
    }
    Icon {
        anchors.centerIn: parent
        name: root.icon
        size: root.iconSize
        color: root.filled ? "black" : Qt.rgba(1, 1, 1, root.enabled ? 1 : 0.6)
        style: root.filled ? Text.Normal : Text.Outline
        styleColor: "#99000000"
    }
    MouseArea {
        id: pointer
        anchors.fill: parent
        enabled: root.interactive && root.enabled
        hoverEnabled: true
        onClicked: root.tap()
    }
    ToolTip.visible: root.toolTip !== "" && pointer.containsMouse
    ToolTip.text: root.toolTip
    ToolTip.delay: 600
}
