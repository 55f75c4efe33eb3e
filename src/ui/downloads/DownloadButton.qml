import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The download control of a film or episode: a round button (episode rows) or a pill (a film's
// header) that shows where its download stands and controls it.
TvFocusable {
    id: root

    property DownloadButtonModel model: null
    property bool pill: false
    property real size: 34
    readonly property bool compact: Window.window ? Math.min(Window.window.width, Window.window.height) < 600 : false
    readonly property color foreground: pill ? "white" : Theme.text

    radius: pill ? 23 : size / 2
    focusScale: pill ? 1.06 : 1.1
    implicitWidth: pill ? pillContent.implicitWidth + (compact ? 28 : 36) : size
    implicitHeight: pill ? (compact ? 38 : 46) : size
    onTap: if (root.model) root.model.tap()

    Accessible.role: Accessible.Button
    Accessible.name: root.model ? (root.pill ? root.model.label : root.model.helpText) : ""

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.pill ? Qt.rgba(1, 1, 1, 0.14)
                         : Qt.rgba(root.foreground.r, root.foreground.g, root.foreground.b, 0.08)
    }
    DownloadIcon {
        anchors.centerIn: parent
        visible: !root.pill
        size: root.size * 0.6
        kind: root.model ? root.model.icon : "download"
        progress: root.model ? root.model.progress : 0
        foreground: root.foreground
    }
    Row {
        id: pillContent
        anchors.centerIn: parent
        visible: root.pill
        spacing: 8
        DownloadIcon {
            anchors.verticalCenter: parent.verticalCenter
            size: root.compact ? 18 : 22
            kind: root.model ? root.model.icon : "download"
            progress: root.model ? root.model.progress : 0
            foreground: "white"
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.model ? root.model.label : ""
            color: "white"
            font.pixelSize: root.compact ? 13 : 15
            maximumLineCount: 1
        }
    }
    // An episode row plays on a tap: a press on the button is the button's alone.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.tap()
    }
    HoverHandler { id: hover }
    ToolTip.visible: !root.pill && hover.hovered && root.model !== null
    ToolTip.text: root.model ? root.model.helpText : ""
    ToolTip.delay: 500
}
