import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The PIN setup: a PIN of 4 to 8 digits typed twice. show(done) calls done(true) when a PIN was
// saved, done(false) otherwise.
DialogFrame {
    id: dialog

    property var done: null
    property bool saved: false
    property alias setup: setup

    function show(done) {
        dialog.done = done
        saved = false
        setup.begin()
        open()
    }

    maxWidth: 300
    buttonBar: buttons
    primaries: [save]
    onOpened: first.forceActiveFocus()
    onClosed: {
        setup.dismiss()
        const callback = done
        done = null
        if (callback)
            callback(saved)
    }

    PinSetupModel {
        id: setup
        services: EngineServices.services
        onAccepted: {
            dialog.saved = true
            dialog.close()
        }
    }

    // The window's height left for the dialog's content, inside its margins and padding.
    readonly property real room: (parent ? parent.height : 600) - 32 - topPadding - bottomPadding

    Column {
        width: 300
        Icon {
            id: lock
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock_clock"
            size: 28
            color: Theme.accent
        }
        Item { width: 1; height: 8 }
        PlainText {
            id: heading
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Elige un PIN")
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Item { width: 1; height: 8 }
        // The texts and fields scroll when the window is too short for them.
        Flickable {
            id: scroller
            objectName: "pinContent"
            width: parent.width
            height: Math.min(body.implicitHeight,
                             Math.max(48, dialog.room - lock.height - heading.height - 16 - 18 - buttons.height))
            contentWidth: width
            contentHeight: body.implicitHeight
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: contentHeight > height
            // Shown for as long as more follows, so a cut field says the rest is below.
            ScrollBar.vertical: ScrollBar { policy: scroller.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

            Column {
                id: body
                width: scroller.width
                PlainText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Entre 4 y 8 cifras. Hará falta para ver el contenido bloqueado y para entrar en Sistema.")
                    color: Theme.hint
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
                Item { width: 1; height: 16 }
                PinField {
                    id: first
                    objectName: "newPin"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: setup.pin
                    focus: true
                    onTextEdited: setup.pin = text
                    // Return leaves the field only once it holds a whole PIN: the reason below
                    // says what is missing.
                    onSubmitted: {
                        if (save.enabled)
                            setup.save()
                        else if (setup.pinComplete)
                            second.forceActiveFocus(Qt.TabFocusReason)
                    }
                    onActiveFocusChanged: if (activeFocus) FocusNavigator.reveal(first)
                }
                Item { width: 1; height: 8 }
                PinField {
                    id: second
                    objectName: "repeatedPin"
                    anchors.horizontalCenter: parent.horizontalCenter
                    placeholderText: qsTr("Repítelo")
                    text: setup.repeat
                    onTextEdited: setup.repeat = text
                    onSubmitted: if (save.enabled) setup.save()
                    onActiveFocusChanged: if (activeFocus) FocusNavigator.reveal(second)
                }
                // Why "Guardar" is still disabled.
                PlainText {
                    objectName: "pinReason"
                    width: parent.width
                    topPadding: 8
                    visible: setup.reason !== ""
                    horizontalAlignment: Text.AlignHCenter
                    text: setup.reason
                    color: Theme.hint
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
                Item { width: 1; height: 16 }
                PlainText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Si lo olvidas no hay forma de recuperarlo: habría que quitar el control parental y volver a configurarlo.")
                    color: Theme.hint
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
                Item { width: 1; height: 8; visible: setup.error !== "" }
                PlainText {
                    width: parent.width
                    visible: setup.error !== ""
                    horizontalAlignment: Text.AlignHCenter
                    text: setup.error
                    color: Theme.danger
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
            }
        }
        Item { width: 1; height: 18 }
        Row {
            id: buttons
            anchors.right: parent.right
            spacing: 10
            PillButton {
                text: qsTr("Cancelar")
                flat: true
                onTap: dialog.close()
            }
            PillButton {
                id: save
                objectName: "savePin"
                text: qsTr("Guardar")
                filled: true
                enabled: setup.valid && !setup.saving
                busy: setup.saving
                onTap: setup.save()
            }
        }
    }
}
