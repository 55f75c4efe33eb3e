import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A one-line text field on the input fill. Enter asks for `submitted`.
TextField {
    id: field

    signal submitted()

    implicitHeight: 36
    color: Theme.text
    placeholderTextColor: Theme.hint
    selectionColor: Theme.accent
    selectedTextColor: "white"
    font.pixelSize: 13
    leftPadding: 12
    rightPadding: 12
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    activeFocusOnTab: true
    background: Rectangle {
        radius: 10
        color: Theme.inputFill
        border.width: field.activeFocus ? 2 : 0
        border.color: Theme.accent
    }
    Keys.onReturnPressed: (event) => {
        event.accepted = true
        field.submitted()
    }
    Keys.onEnterPressed: (event) => {
        event.accepted = true
        field.submitted()
    }
}
