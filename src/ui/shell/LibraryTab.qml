pragma ComponentBehavior: Bound
import QtQuick
import QtQml
import QtQuick.Controls.Basic
import Palimor.Ui

// "Mi lista": a tab that opens the menu of the five library lists with their counts.
ShellTab {
    id: root

    required property ShellModel shell

    icon: "bookmarks"
    label: shell.libraryLabel
    selected: shell.librarySection
    chevron: true
    onTap: menu.popup(root, 0, root.height)

    ThemedMenu {
        id: menu
        Instantiator {
            model: root.shell.libraryEntries
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
            delegate: MenuItem {
                id: entry
                required property var model
                text: model.label
                icon.name: ""
                leftPadding: 40
                rightPadding: 16
                contentItem: PlainText {
                    leftPadding: 0
                    text: entry.model.label
                    verticalAlignment: Text.AlignVCenter
                }
                Icon {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: entry.model.icon
                    size: 18
                    color: Theme.accent
                }
                onTriggered: root.shell.setSection(model.section)
            }
        }
    }
}
