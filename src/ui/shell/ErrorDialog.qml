import QtQuick
import Palimor.Ui

// "Ocurrió un problema" with the text of a failed reload and one button; the shell hears when it
// closes, by the button or by a click outside it.
DialogFrame {
    id: dialog

    property string text

    signal dismissed()

    function show(text) {
        dialog.text = text
        open()
    }

    maxWidth: 380
    onClosed: dismissed()

    Column {
        width: Math.min(380, dialog.availableWidth)
        spacing: 14
        PlainText {
            text: qsTr("Ocurrió un problema")
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        PlainText {
            objectName: "errorText"
            width: parent.width
            text: dialog.text
            color: Theme.textDim
            font.pixelSize: 13
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        PillButton {
            objectName: "gotIt"
            anchors.right: parent.right
            text: qsTr("Entendido")
            filled: true
            focus: true
            onTap: dialog.close()
        }
    }
}
