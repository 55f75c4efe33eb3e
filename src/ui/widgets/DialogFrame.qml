import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Palimor.Ui

// A modal dialog over the window: centred, rounded, the window dimmed behind it. Arrow keys move
// the focus among its controls; Escape and a click outside close it unless `dismissible` is off,
// when Escape asks for `dismissAsked` instead. Down into the row of its buttons (`buttonBar`) goes
// to the first of `primaries` that can be pressed rather than to the one that cancels; with none
// of them enabled it goes where it points, so every button stays in reach. Left and Right go along
// that row.
Popup {
    id: dialog

    property color fill: Theme.background
    property bool dismissible: true
    // The widest the content may be; the dialog keeps 16 from the window's edges.
    property real maxWidth: 520
    default property alias content: body.data
    property Item buttonBar: null
    property var primaries: []

    signal dismissAsked()

    // The buttons of the row that can take the focus, from left to right.
    function barButtons() {
        const found = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible || !child.enabled)
                    continue
                if (child.activeFocusOnTab)
                    found.push(child)
                walk(child)
            }
        }
        if (buttonBar)
            walk(buttonBar)
        return found.sort((a, b) => FocusNavigator.sceneRect(a).x - FocusNavigator.sceneRect(b).x)
    }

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
            const from = body.Window.activeFocusItem
            const sideways = direction === FocusNavigator.Left || direction === FocusNavigator.Right
            if (sideways && dialog.buttonBar && FocusNavigator.isInside(from, dialog.buttonBar)) {
                const row = dialog.barButtons()
                const next = row[row.indexOf(from) + (direction === FocusNavigator.Left ? -1 : 1)]
                if (row.indexOf(from) >= 0 && next) {
                    next.forceActiveFocus(Qt.TabFocusReason)
                    event.accepted = true
                    return
                }
            }
            if (direction >= 0) {
                event.accepted = FocusNavigator.move(from, direction)
                const now = body.Window.activeFocusItem
                if (event.accepted && direction === FocusNavigator.Down && dialog.buttonBar
                        && FocusNavigator.isInside(now, dialog.buttonBar)
                        && !FocusNavigator.isInside(from, dialog.buttonBar)) {
                    const primary = dialog.primaries.find((b) => b && b.visible && b.enabled)
                    if (primary)
                        primary.forceActiveFocus(Qt.TabFocusReason)
                }
            } else if ((event.key === Qt.Key_Escape || event.key === Qt.Key_Back) && !dialog.dismissible) {
                event.accepted = true
                dialog.dismissAsked()
            }
        }
    }
}
