import QtQuick
import Palimor.Ui

// The search of the catalogue sections: each change goes to the controller, and whenever the
// controller's search differs from the field (a section change clears it) the field follows.
SearchPill {
    id: root

    required property ShellModel shell

    placeholder: qsTr("Buscar")
    clearable: shell.searchInput !== ""
    text: shell.searchInput
    onEdited: (value) => shell.setSearch(value)
    onCleared: shell.setSearch("")

    Connections {
        target: root.shell
        function onStateChanged() {
            if (root.text !== root.shell.searchInput)
                root.text = root.shell.searchInput
        }
    }
}
