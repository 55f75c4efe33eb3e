import QtQuick
import Palimor.Ui

// The PIN question. ask(title, message, done) calls done(true) only after the right PIN, and
// done(false) after "Cancelar" or any other way of closing it.
DialogFrame {
    id: dialog

    property string title
    property string message
    property var done: null
    property bool right: false
    property alias prompt: prompt

    function ask(title, message, done) {
        dialog.title = title
        dialog.message = message
        dialog.done = done
        right = false
        prompt.begin()
        open()
    }

    maxWidth: 280
    buttonBar: buttons
    primaries: [accept]
    onOpened: field.forceActiveFocus()
    onClosed: {
        prompt.dismiss()
        const callback = done
        done = null
        if (callback)
            callback(right)
    }

    PinPromptModel {
        id: prompt
        services: EngineServices.services
        onAccepted: {
            dialog.right = true
            dialog.close()
        }
    }

    Column {
        width: 280
        spacing: 0
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock"
            size: 28
            color: Theme.accent
        }
        Item { width: 1; height: 8 }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.title
            font.pixelSize: 15
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8 }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.message
            color: Theme.hint
            font.pixelSize: 12
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        Item { width: 1; height: 14 }
        PinField {
            id: field
            objectName: "pinField"
            anchors.horizontalCenter: parent.horizontalCenter
            text: prompt.pin
            focus: true
            onTextEdited: prompt.pin = text
            onSubmitted: prompt.check()
        }
        Item { width: 1; height: 8; visible: prompt.error !== "" }
        PlainText {
            objectName: "pinError"
            width: parent.width
            visible: prompt.error !== ""
            horizontalAlignment: Text.AlignHCenter
            text: prompt.error
            color: Theme.danger
            font.pixelSize: 11
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        Item { width: 1; height: 18 }
        Row {
            id: buttons
            anchors.right: parent.right
            spacing: 10
            PillButton {
                objectName: "cancelPin"
                text: qsTr("Cancelar")
                flat: true
                onTap: dialog.close()
            }
            PillButton {
                id: accept
                objectName: "acceptPin"
                text: qsTr("Aceptar")
                filled: true
                busy: prompt.checking
                onTap: prompt.check()
            }
        }
    }
}
