pragma ComponentBehavior: Bound
import QtQuick
import QtQml
import QtQuick.Controls.Basic
import Palimor.Ui

// The menu of a card at the pointer, or of a control under it: one entry per action, destructive
// ones in red.
ThemedMenu {
    id: menu

    // Gives the entries of a row.
    property var actionsFor: null
    property int row: -1
    property var entries: []

    signal chosen(int row, string action)

    // `fromKeys`: opened with a key, the first entry is the current one, ready for Enter.
    function openFor(row, item, x, y, fromKeys) {
        menu.row = row
        menu.entries = menu.actionsFor ? menu.actionsFor(row) : []
        if (menu.entries.length === 0)
            return
        menu.popup(item, x, y)
        if (fromKeys)
            menu.currentIndex = 0
    }

    Instantiator {
        model: menu.entries
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
        delegate: MenuItem {
            id: entry
            required property var modelData
            text: modelData.label
            leftPadding: 40
            rightPadding: 16
            contentItem: PlainText {
                text: entry.modelData.label
                color: entry.modelData.destructive ? Theme.danger : Theme.text
                verticalAlignment: Text.AlignVCenter
            }
            Icon {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                name: entry.modelData.icon
                size: 18
                color: entry.modelData.destructive ? Theme.danger : Theme.text
            }
            onTriggered: menu.chosen(menu.row, entry.modelData.action)
            // Buttons take only Space on this toolkit version: the activation keys choose.
            TvFocus.onActivated: entry.triggered()
        }
    }
}
