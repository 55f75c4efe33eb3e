import QtQuick
import Palimor.Ui

// A stadium-shaped button of a title page's header: filled (white with dark content) for the main
// action, translucent with white content for the others; disabled, an outline without a fill. The
// pills of a header share one size. It takes the focus and runs `tap` on a
// click or an activation key; without a handler it does nothing.
TvFocusable {
    id: root

    property string icon
    property string label
    property bool filled: false
    // Smaller while the window's shorter side is under 600, as every pill of the row is.
    property bool compact: Window.window ? Math.min(Window.window.width, Window.window.height) < 600 : false
    property real iconSize: compact ? 18 : 22

    radius: 23
    focusScale: 1.06
    tappable: enabled
    implicitHeight: compact ? 38 : 46
    implicitWidth: content.implicitWidth + (compact ? 28 : 36)

    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: !root.enabled ? "transparent" : root.filled ? "white" : Qt.rgba(1, 1, 1, 0.14)
        border.width: root.enabled ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0.5)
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
