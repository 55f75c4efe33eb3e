import QtQuick
import Palimor.Ui

// A yes-or-no question: `answered(true)` only from the confirming button; any other way of
// closing it answers no.
DialogFrame {
    id: dialog

    property string title
    property string cancelText: qsTr("Cancelar")
    property string confirmText
    property bool destructive: false
    property bool answer: false

    signal answered(bool yes)

    maxWidth: 360
    fill: Theme.background
    // Every time on the safe answer, whichever answer had the focus the last time.
    onAboutToShow: {
        answer = false
        no.focus = true
    }
    onClosed: answered(answer)

    Column {
        width: Math.min(360, dialog.availableWidth)
        spacing: 20
        PlainText {
            width: parent.width
            text: dialog.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            PillButton {
                id: no
                objectName: "confirmNo"
                text: dialog.cancelText
                focus: true
                onTap: dialog.close()
            }
            PillButton {
                objectName: "confirmYes"
                text: dialog.confirmText
                filled: true
                onTap: {
                    dialog.answer = true
                    dialog.close()
                }
            }
        }
    }
}
