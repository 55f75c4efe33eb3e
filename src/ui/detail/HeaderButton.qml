import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A round button over a title page's backdrop: a white symbol on a dark translucent disc, so it
// reads on any picture in either theme.
TvFocusable {
    id: root

    property string icon
    property color tint: "white"
    property string toolTip

    implicitWidth: 42
    implicitHeight: 42
    radius: 21
    tappable: enabled
    opacity: enabled ? 1 : 0.45

    Accessible.role: Accessible.Button
    Accessible.name: toolTip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.4)
    }
    Icon {
        anchors.centerIn: parent
        name: root.icon
        size: 22
        color: root.tint
    }
    TapHandler {
        enabled: root.enabled
        onTapped: root.tap()
    }
    HoverHandler { id: hover }
    ToolTip.visible: root.toolTip !== "" && hover.hovered
    ToolTip.text: root.toolTip
    ToolTip.delay: 600
}
