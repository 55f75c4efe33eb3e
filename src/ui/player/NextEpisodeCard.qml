import QtQuick
import Palimor.Ui

// Shown near the end of an episode with a next one: its name, a button that plays it now with
// the seconds left, and Cancel, after which the end no longer moves on.
Rectangle {
    id: card

    required property PlayerPageModel model
    property alias watchButton: watch

    // 270 wide unless its two buttons need more (longer texts of other languages).
    width: Math.max(270, buttons.implicitWidth + 28)
    height: column.implicitHeight + 28
    radius: 12
    color: "#D9000000"

    Column {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 8
        PlainText {
            text: qsTr("Siguiente episodio")
            color: "#CCFFFFFF"
            font.pixelSize: 12
        }
        PlainText {
            width: parent.width
            text: card.model.nextLabel
            color: "white"
            font.pixelSize: 15
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
        }
        Row {
            id: buttons
            spacing: 8
            PlayerTextButton {
                id: watch
                objectName: "watchNow"
                filled: true
                icon: "play_arrow"
                text: card.model.nextButtonText
                onTap: card.model.go(1)
            }
            PlayerTextButton {
                objectName: "cancelNext"
                text: qsTr("Cancelar")
                onTap: card.model.cancelNext()
            }
        }
    }
}
