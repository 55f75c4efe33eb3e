import QtQuick
import Palimor.Ui

// The notice of a newer version. A mandatory one has no "Más tarde", cannot be closed from
// outside or with Escape, and stays after "Descargar". The dialog always fits the window: a text
// taller than the room left above the buttons scrolls, and the buttons stay in view.
DialogFrame {
    id: dialog
    objectName: "updateDialog"

    required property ShellModel shell

    maxWidth: 400
    dismissible: !shell.updateMandatory

    Column {
        id: layout
        width: Math.min(400, dialog.availableWidth)
        spacing: 14
        PlainText {
            id: title
            width: parent.width
            text: qsTr("Hay una versión nueva de Palimor")
            font.pixelSize: 16
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Flickable {
            id: textArea
            objectName: "versionTextArea"
            width: parent.width
            // The room the window leaves; not the dialog's own height, which follows this one.
            readonly property real room: (dialog.parent ? dialog.parent.height : 600) - 32 - dialog.topPadding
                                         - dialog.bottomPadding - title.height - buttons.height
                                         - 2 * layout.spacing
            height: Math.max(0, Math.min(message.implicitHeight, room))
            contentWidth: width
            contentHeight: message.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            PlainText {
                id: message
                objectName: "versionText"
                width: textArea.width
                text: dialog.shell.updateText
                color: Theme.textDim
                font.pixelSize: 13
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            spacing: 10
            PillButton {
                objectName: "later"
                visible: !dialog.shell.updateMandatory
                text: qsTr("Más tarde")
                flat: true
                onTap: {
                    dialog.close()
                    dialog.shell.postponeUpdate()
                }
            }
            PillButton {
                objectName: "downloadVersion"
                text: qsTr("Descargar")
                filled: true
                focus: true
                onTap: {
                    if (dialog.shell.downloadUpdate())
                        dialog.close()
                }
            }
        }
    }
}
