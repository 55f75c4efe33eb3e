import QtQuick
import Palimor.Ui

// A PIN field: digits only, at most eight, masked, centred.
FormField {
    width: 170
    horizontalAlignment: TextInput.AlignHCenter
    echoMode: TextInput.Password
    passwordCharacter: "•"
    maximumLength: 8
    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,8}/ }
    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
    placeholderText: qsTr("PIN")
    font.pixelSize: 16
}
