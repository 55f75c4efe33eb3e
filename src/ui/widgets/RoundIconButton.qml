import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A round button: filled with the accent while selected, else with the input fill; a spinner
// while busy (though it takes no taps then); the icon white when selected, in the accent when
// highlighted; disabled, an outline round a dimmed symbol.
TvFocusable {
    id: root

    property string icon
    property real size: 40
    property bool selected: false
    property bool highlighted: false
    // Its symbol in red: what deletes.
    property bool danger: false
    property bool busy: false
    property string toolTip

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    tappable: enabled

    Accessible.role: Accessible.Button
    Accessible.name: toolTip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        // Disabled it drops its fill for an outline, and its symbol dims.
        color: root.selected ? Theme.accentFill : root.enabled || root.busy ? Theme.inputFill : "transparent"
        border.width: root.enabled || root.busy || root.selected ? 0 : 1
        border.color: Theme.divider
    }
    Spinner {
        anchors.centerIn: parent
        width: root.size * 0.55
        height: width
        running: root.busy
        visible: root.busy
        color: root.selected ? Theme.onAccent : Theme.accentText
    }
    Icon {
        anchors.centerIn: parent
        visible: !root.busy
        name: root.icon
        size: root.size * 0.5
        color: !root.enabled ? Theme.textDim : root.selected ? Theme.onAccent
               : root.danger ? Theme.danger : root.highlighted ? Theme.accentText : Theme.text
    }
    // It sits inside rows that take taps of their own: the press is its alone.
    TapHandler {
        enabled: root.enabled
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.tap()
    }
    ToolTip.visible: root.toolTip !== "" && hover.hovered
    ToolTip.text: root.toolTip
    ToolTip.delay: 600
    HoverHandler { id: hover }
}
