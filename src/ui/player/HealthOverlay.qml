import QtQuick
import Palimor.Ui

// The signal-health overlay: the engine, the state, the picture and the buffer, as it plays.
Rectangle {
    id: overlay

    required property PlayerPageModel model

    width: column.implicitWidth + 24
    height: column.implicitHeight + 24
    radius: 10
    color: "#B3000000"

    Column {
        id: column
        x: 12
        y: 12
        spacing: 3
        PlainText {
            text: qsTr("Salud de la señal")
            color: "white"
            font.pixelSize: 14
            font.bold: true
        }
        // One text for every row: the numbers change as it plays, and one text node is relaid
        // where a list of them would be made again on every change.
        PlainText {
            objectName: "healthRows"
            text: overlay.model.healthRows.map(row => row.label + ": " + row.value).join("\n")
            color: "white"
            font.pixelSize: 13
            lineHeight: 1.15
        }
    }
}
