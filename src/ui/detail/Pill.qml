import QtQuick
import Palimor.Ui

// A stadium-shaped button of a title page's header: filled (white with dark content) for the main
// action, translucent with white content for the others. It takes the focus and runs `tap` on a
// click or an activation key; without a handler it does nothing.
TvFocusable {
    id: root

    property string icon
    property string label
    property bool filled: false
    property bool compact: false
    property real iconSize: compact ? 18 : 22

    radius: 23
    focusScale: 1.06
    tappable: enabled
    opacity: enabled ? 1 : 0.45
    implicitHeight: compact ? 38 : 46
    implicitWidth: content.implicitWidth + (compact ? 28 : 36)

    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.filled ? "white" : Qt.rgba(1, 1, 1, 0.18)
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        Icon {
            objectName: "icon"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== ""
            name: root.icon
            size: root.iconSize
            color: root.filled ? "#14161A" : "white"
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.filled ? "#14161A" : "white"
            font.pixelSize: root.compact ? 13 : 15
            font.bold: root.filled
            maximumLineCount: 1
        }
    }
    TapHandler {
        enabled: root.enabled
        onTapped: root.tap()
    }
}
