import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Palimor.Ui

// A modal dialog over the window: centred, rounded, the window dimmed behind it. Arrow keys move
// the focus among its controls; Escape and a click outside close it unless `dismissible` is off.
Popup {
    id: dialog

    property color fill: Theme.background
    property bool dismissible: true
    // The widest the content may be; the dialog keeps 16 from the window's edges.
    property real maxWidth: 520
    default property alias content: body.data

    parent: T.Overlay.overlay
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(maxWidth + leftPadding + rightPadding, (parent ? parent.width : 800) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 32)
    padding: 20
    closePolicy: dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose

    background: Rectangle {
        radius: 16
        color: dialog.fill
        border.color: Theme.divider
    }
    T.Overlay.modal: Rectangle {
        color: "#99000000"
    }

    contentItem: FocusScope {
        id: body
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        focus: true
        Keys.onPressed: (event) => {
            const direction = FocusNavigator.directionOfKey(event.key)
            if (direction >= 0)
                event.accepted = FocusNavigator.move(body.Window.activeFocusItem, direction)
        }
    }
}
