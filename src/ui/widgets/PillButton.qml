import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A rounded button: filled with the accent, outlined on the input fill, or plain text; red for
// what deletes. While focused from the keyboard it shows the focus rings. A spinner replaces the
// text while busy. Disabled, it loses its fill and shows its text in the disabled colour.
TvFocusable {
    id: root

    property string text
    property string icon
    // The icon after the text (a picker's chevron) instead of before it.
    property bool iconAfter: false
    property bool filled: false
    property bool flat: false
    property bool danger: false
    property bool busy: false
    property real fontSize: 13

    readonly property color contentColor: !enabled ? Theme.disabledText : filled ? Theme.onAccent
                                          : danger ? Theme.danger : flat ? Theme.accentText : Theme.text

    implicitWidth: Math.max(64, row.implicitWidth + 28)
    implicitHeight: 36
    radius: 10
    tappable: enabled

    Accessible.role: Accessible.Button
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.filled && root.enabled ? Theme.accentFill : root.flat ? "transparent" : Theme.inputFill
        border.width: (root.filled && root.enabled) || root.flat ? 0 : 1
        border.color: Theme.divider
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        layoutDirection: root.iconAfter ? Qt.RightToLeft : Qt.LeftToRight
        visible: !root.busy
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== ""
            name: root.icon
            size: 18
            color: root.contentColor
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: root.contentColor
            font.pixelSize: root.fontSize
            font.weight: Font.Medium
        }
    }
    Spinner {
        anchors.centerIn: parent
        width: 14
        height: 14
        visible: root.busy
        running: root.busy
        color: root.contentColor
    }
    TapHandler {
        enabled: root.enabled
        onTapped: root.tap()
    }
}
