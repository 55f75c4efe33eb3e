pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The player's settings sheet, from the bottom of the window: quality, audio, subtitles and
// picture fit, the signal-health switch and casting. It always opens on its main panel.
Popup {
    id: sheet

    required property PlayerPageModel model
    readonly property PlayerSheetModel panels: model.settings

    modal: true
    focus: true
    width: Math.min(560, parent ? parent.width : 560)
    x: parent ? (parent.width - width) / 2 : 0
    // As tall as the panel shown: left to itself the sheet's height lags behind a change of
    // panel, and the new panel's last rows hang below the sheet and the window.
    height: implicitHeight
    y: parent ? parent.height - height : 0
    padding: 0
    topPadding: 8
    bottomPadding: 8
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: Theme.card
        radius: 16
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 16
            color: Theme.card
        }
    }

    onAboutToShow: sheet.model.settingsOpened()
    onOpened: Qt.callLater(() => { if (list.itemAtIndex(0)) list.itemAtIndex(0).forceActiveFocus() })
    onClosed: sheet.model.settingsClosed()

    Connections {
        target: sheet.panels
        function onCloseRequested() { sheet.close() }
        function onRowsChanged() {
            if (sheet.opened)
                Qt.callLater(() => { if (list.itemAtIndex(0)) list.itemAtIndex(0).forceActiveFocus() })
        }
    }

    contentItem: FocusScope {
        id: body
        implicitHeight: list.height
        // The window's focus as this item sees it (the sheet itself is no item and has no window).
        Keys.onPressed: (event) => {
            const direction = FocusNavigator.directionOfKey(event.key)
            if (direction >= 0)
                event.accepted = FocusNavigator.move(body.Window.activeFocusItem, direction)
        }
        ListView {
            id: list
            objectName: "playerSettings"
            width: parent.width
            height: Math.min(contentHeight, (sheet.parent ? sheet.parent.height : 600) * 0.8)
            clip: true
            interactive: contentHeight > height
            keyNavigationEnabled: false
            model: sheet.panels.rows
            delegate: SheetRow {
                width: list.width
                onTap: sheet.panels.choose(index)
            }
        }
    }
}
