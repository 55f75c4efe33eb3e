import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A round button over a title page's backdrop: a white symbol (or one in the accent for pictures)
// on a dark disc that lets the picture show through a little, so it reads on any picture in
// either theme.
TvFocusable {
    id: root

    property string icon
    property color tint: "white"
    property string toolTip

    implicitWidth: 42
    implicitHeight: 42
    radius: 21
    tappable: enabled

    Accessible.role: Accessible.Button
    Accessible.name: toolTip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.7)
    }
    Icon {
        anchors.centerIn: parent
        name: root.icon
        size: 22
        color: root.enabled ? root.tint : Qt.rgba(1, 1, 1, 0.6)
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
