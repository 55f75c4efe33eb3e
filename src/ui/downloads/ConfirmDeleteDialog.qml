import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// Asks before a finished or failed download is deleted: "Cancelar" keeps it, "Borrar" deletes it.
Popup {
    id: dialog

    property string message: qsTr("Se borrará del aparato y tendrás que volver a descargarla.")
    property var onConfirmed: null

    function ask(text, confirmed) {
        dialog.message = text
        dialog.onConfirmed = confirmed
        dialog.open()
    }

    parent: Window.window ? Window.window.contentItem : null
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 22
    width: Math.min(440, (parent ? parent.width : 440) - 40)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: cancel.forceActiveFocus(Qt.OtherFocusReason)
    background: Rectangle {
        radius: 14
        color: Theme.card
        border.color: Theme.divider
    }

    contentItem: Column {
        spacing: 14
        PlainText {
            width: parent.width
            text: qsTr("¿Borrar esta descarga?")
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.WordWrap
        }
        PlainText {
            objectName: "deleteText"
            width: parent.width
            text: dialog.message
            color: Theme.textDim
            wrapMode: Text.WordWrap
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            DialogButton {
                id: cancel
                objectName: "cancel"
                label: qsTr("Cancelar")
                onTap: dialog.close()
            }
            DialogButton {
                objectName: "delete"
                label: qsTr("Borrar")
                filled: true
                onTap: {
                    const confirmed = dialog.onConfirmed
                    dialog.close()
                    if (confirmed)
                        confirmed()
                }
            }
        }
    }
}
