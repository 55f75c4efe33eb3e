import QtQuick
import QtQuick.Dialogs

// The toolkit's dialog for choosing one file to open.
FileDialog {
    fileMode: FileDialog.OpenFile
}
