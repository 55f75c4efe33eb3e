import QtQuick
import QtQuick.Dialogs

// The toolkit's dialog for choosing one file to open.
FileDialog {
    objectName: "fileDialog"
    fileMode: FileDialog.OpenFile
}
