import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The playlist editor over the window: the kind of source, its fields, the connection test with
// its report, and saving. openFor("") adds a playlist, openFor(id) edits that one.
DialogFrame {
    id: dialog

    property alias editor: editor

    signal saveFailed(string message)

    function openFor(playlistId) {
        editor.begin(playlistId)
        open()
    }

    // Closing a form that holds something typed asks first.
    function cancel() {
        if (editor.edited) {
            discard.returnTo = dialog.contentItem.Window.activeFocusItem
            discard.open()
        } else {
            dialog.close()
        }
    }

    fill: Theme.panel
    maxWidth: 520
    padding: 0
    dismissible: !editor.edited
    buttonBar: buttons
    primaries: [save, test]
    onDismissAsked: dialog.cancel()
    onOpened: form.nameField.forceActiveFocus()
    onClosed: editor.dismiss()

    PlaylistEditorModel {
        id: editor
        services: EngineServices.services
        onCloseRequested: dialog.close()
        onSaveFailed: (message) => dialog.saveFailed(message)
    }

    Column {
        id: column
        width: dialog.availableWidth

        Row {
            padding: 20
            spacing: 12
            Rectangle {
                width: 40
                height: 40
                radius: 10
                color: Theme.withOpacity(Theme.accent, 0.15)
                Icon { anchors.centerIn: parent; name: "settings_input_antenna"; size: 22; color: Theme.accent }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                PlainText {
                    text: editor.editing ? qsTr("Editar lista") : qsTr("Agregar lista")
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                PlainText {
                    text: qsTr("Las contraseñas se guardan en el almacén seguro del sistema.")
                    color: Theme.hint
                    font.pixelSize: 11
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }

        Flickable {
            id: scroller
            width: parent.width
            height: Math.min(form.implicitHeight + 40,
                             (dialog.parent ? dialog.parent.height : 600) - 32 - 82 - 70 - 2)
            contentHeight: form.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            PlaylistForm {
                id: form
                x: 20
                y: 20
                width: scroller.width - 40
                editor: editor
                onSubmitted: (field) => {
                    if (editor.canSave) {
                        editor.save()
                    } else {
                        const next = field.nextItemInFocusChain(true)
                        if (next && FocusNavigator.isInside(next, form))
                            next.forceActiveFocus(Qt.TabFocusReason)
                    }
                }
            }
        }

        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Item {
            id: buttons
            width: parent.width
            height: 68
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                PillButton {
                    id: test
                    objectName: "testConnection"
                    text: qsTr("Probar conexión")
                    enabled: editor.canTest
                    onTap: editor.test()
                }
                Spinner {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    visible: editor.testing
                    running: editor.testing
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                PillButton {
                    objectName: "cancelPlaylist"
                    text: qsTr("Cancelar")
                    flat: true
                    onTap: dialog.cancel()
                }
                PillButton {
                    id: save
                    objectName: "savePlaylist"
                    text: editor.editing ? qsTr("Guardar") : qsTr("Agregar")
                    filled: true
                    enabled: editor.canSave
                    onTap: editor.save()
                }
            }
        }
    }

    ConfirmDialog {
        id: discard
        objectName: "discardPlaylist"
        property Item returnTo: null
        title: qsTr("¿Descartar lo que escribiste en esta lista?")
        cancelText: qsTr("Seguir editando")
        confirmText: qsTr("Descartar")
        onAnswered: (yes) => {
            if (yes)
                dialog.close()
            else if (returnTo)
                returnTo.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}
