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
    chevron: !compact
    onTap: menu.popup(root, 0, root.height)

    Menu {
        id: menu
        palette.window: Theme.card
        palette.windowText: Theme.text
        palette.base: Theme.card
        palette.text: Theme.text
        palette.highlight: Theme.menuCurrent
        palette.highlightedText: Theme.text
        // The current entry (by keys or under the pointer) and a pressed one.
        palette.light: Theme.menuCurrent
        palette.midlight: Theme.menuCurrent
        palette.mid: Theme.divider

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
