import QtQuick
import Palimor.Ui

// The notice of a newer version. A mandatory one has no "Más tarde", cannot be closed from
// outside and stays after "Descargar".
DialogFrame {
    id: dialog

    required property ShellModel shell

    maxWidth: 400
    dismissible: !shell.updateMandatory

    Column {
        width: Math.min(400, dialog.availableWidth)
        spacing: 14
        PlainText {
            width: parent.width
            text: qsTr("Hay una versión nueva de Palimor")
            font.pixelSize: 16
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        PlainText {
            objectName: "versionText"
            width: parent.width
            text: dialog.shell.updateText
            color: Theme.textDim
            font.pixelSize: 13
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        Row {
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
