import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window

// Shown instead of the application when it cannot start; closing it ends the program.
Window {
    required property string message

    width: 560
    height: 260
    visible: true
    title: "Palimor DURU Player"
    color: "#101418"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 18

        Text {
            text: qsTr("No se pudo iniciar")
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.pixelSize: 22
            font.bold: true
        }
        Text {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#D0D4DC"
            font.pixelSize: 15
        }
        Button {
            Layout.alignment: Qt.AlignRight
            text: qsTr("Cerrar")
            focus: true
            onClicked: Qt.exit(1)
        }
    }
}
