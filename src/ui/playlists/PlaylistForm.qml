import QtQuick
import Palimor.Ui

// The editor's form: the kind, the name, the fields of the kind, the tip of an address that
// carries an Xtream login, and the report of the last test.
Column {
    id: form

    required property PlaylistEditorModel editor
    readonly property bool wide: width >= 380
    property alias nameField: nameField

    // Return in one of its fields.
    signal submitted(Item field)

    spacing: 14

    Segments {
        id: kinds
        objectName: "playlistKind"
        width: form.width
        stretch: true
        enabled: !form.editor.editing
        current: form.editor.kind
        entries: [
            { value: 0, label: "Xtream Codes", icon: "vpn_key" },
            { value: 1, label: qsTr("Lista por URL"), icon: "link" },
            { value: 2, label: qsTr("Archivo local"), icon: "description" }
        ]
        onChosen: (value) => form.editor.kind = value
    }

    EditorRow {
        width: form.width
        label: qsTr("Nombre")
        FormField {
            id: nameField
            objectName: "nameField"
            onSubmitted: form.submitted(nameField)
            width: parent.width
            placeholderText: qsTr("Mi proveedor")
            text: form.editor.name
            focus: true
            onTextEdited: form.editor.name = text
        }
    }

    // An Xtream Codes account.
    Column {
        width: form.width
        spacing: 14
        visible: form.editor.kind === 0
        EditorRow {
            width: form.width
            label: qsTr("Servidor")
            FormField {
                id: serverField
                objectName: "serverField"
                onSubmitted: form.submitted(serverField)
                width: parent.width
                placeholderText: qsTr("http://servidor.ejemplo:8080")
                text: form.editor.server
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onTextEdited: form.editor.server = text
            }
        }
        EditorRow {
            width: form.width
            label: qsTr("Usuario")
            FormField {
                id: userField
                objectName: "userField"
                onSubmitted: form.submitted(userField)
                width: parent.width
                placeholderText: qsTr("usuario")
                text: form.editor.username
                onTextEdited: form.editor.username = text
            }
        }
        EditorRow {
            width: form.width
            label: qsTr("Contraseña")
            FormField {
                id: passwordField
                objectName: "passwordField"
                onSubmitted: form.submitted(passwordField)
                width: parent.width
                placeholderText: qsTr("contraseña")
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                text: form.editor.password
                onTextEdited: form.editor.password = text
            }
        }
        HintLine {
            width: form.width
            wide: form.wide
            text: qsTr("Escribe solo dominio y puerto. Sin /player_api.php ni barra al final.")
        }
    }

    // A list downloaded from an address.
    Column {
        width: form.width
        spacing: 14
        visible: form.editor.kind === 1
        EditorRow {
            width: form.width
            label: qsTr("Dirección de la lista")
            FormField {
                id: addressField
                objectName: "addressField"
                onSubmitted: form.submitted(addressField)
                width: parent.width
                placeholderText: qsTr("http://servidor.ejemplo/lista.m3u")
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                text: form.editor.listAddress
                onTextEdited: form.editor.listAddress = text
            }
        }
        HintLine {
            objectName: "addressNotice"
            width: form.width
            wide: form.wide
            visible: text !== ""
            text: form.editor.addressHint
        }
        FormatPicker {
            width: form.width
            editor: form.editor
        }
        XtreamTip {
            width: form.width
            visible: form.editor.showXtreamTip
            onConvert: form.editor.convertToXtream()
        }
    }

    // A file of this computer.
    Column {
        width: form.width
        spacing: 14
        visible: form.editor.kind === 2
        EditorRow {
            width: form.width
            label: qsTr("Archivo")
            Item {
                width: parent.width
                height: 36
                // The button first, where the fields above and the format below begin, so the
                // arrows go down the form's rows through it.
                PillButton {
                    id: choose
                    objectName: "pickFile"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Elegir…")
                    onTap: form.editor.chooseFile()
                }
                PlainText {
                    anchors.left: choose.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: form.editor.shownFileName !== "" ? form.editor.shownFileName
                                                           : qsTr("Ningún archivo seleccionado")
                    color: form.editor.shownFileName !== "" ? Theme.text : Theme.hint
                    font.pixelSize: 13
                    elide: Text.ElideMiddle
                    TextRole.elides: form.editor.shownFileName !== ""
                    TextRole.fromData: form.editor.shownFileName !== ""
                }
            }
        }
        FormatPicker {
            width: form.width
            editor: form.editor
        }
        HintLine {
            width: form.width
            wide: form.wide
            text: qsTr("Admite .m3u, .m3u8, .json y bouquets de Enigma2 (userbouquet.*.tv).")
        }
    }

    TestReport {
        width: form.width
        visible: form.editor.hasReport
        ok: form.editor.reportOk
        text: form.editor.reportText
    }
}
