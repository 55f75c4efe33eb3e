import QtQuick
import Palimor.Ui

// "Formato": the drop-down of the four list formats.
EditorRow {
    id: row

    required property PlaylistEditorModel editor

    label: qsTr("Formato")
    MenuButton {
        objectName: "playlistFormat"
        entries: row.editor.formats
        current: row.editor.format
        onChosen: (value) => row.editor.format = value
    }
}
