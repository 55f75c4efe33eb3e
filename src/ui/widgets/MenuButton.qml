pragma ComponentBehavior: Bound
import QtQuick
import QtQml
import QtQuick.Controls.Basic
import Palimor.Ui

// A drop-down: shows the label of the current value and opens the menu of the entries.
PillButton {
    id: root

    // {value, label}
    property var entries: []
    property int current: -1
    // Shown in place of the current label when given.
    property string title

    signal chosen(int value)

    function labelOf(value) {
        for (let i = 0; i < entries.length; ++i)
            if (entries[i].value === value)
                return entries[i].label
        return ""
    }

    text: title !== "" ? title : labelOf(current)
    icon: title !== "" ? "" : "expand_more"
    iconAfter: true
    onTap: menu.popup(root, 0, root.height)

    ThemedMenu {
        id: menu
        Instantiator {
            model: root.entries
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
            delegate: MenuItem {
                id: item
                required property var modelData
                text: modelData.label
                height: 48
                rightPadding: 16
                contentItem: PlainText {
                    text: item.modelData.label
                    color: item.modelData.danger ? Theme.danger : Theme.text
                    font.weight: item.modelData.value === root.current ? Font.DemiBold : Font.Normal
                    verticalAlignment: Text.AlignVCenter
                }
                onTriggered: root.chosen(modelData.value)
            }
        }
    }
}
