import QtQuick

// Shown instead of the application when it cannot start; closing it ends the program. It needs
// QtQuick alone, so it can still say which of the other modules are missing.
Window {
    id: failure

    required property string message

    width: 560
    height: 260
    visible: true
    title: "Palimor DURU Player"
    color: "#101418"

    Item {
        anchors.fill: parent
        anchors.margins: 28

        Text {
            id: title
            objectName: "failureTitle"
            text: qsTr("No se pudo iniciar")
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.pixelSize: 22
            font.bold: true
        }
        Text {
            objectName: "failureMessage"
            anchors.top: title.bottom
            anchors.topMargin: 18
            anchors.bottom: close.top
            anchors.bottomMargin: 18
            width: parent.width
            text: failure.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: "#D0D4DC"
            font.pixelSize: 15
        }
        Rectangle {
            id: close
            objectName: "failureClose"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: closeText.implicitWidth + 36
            height: 36
            radius: 8
            color: closeTap.pressed ? "#3A6FD8" : "#2F7BFF"
            border.color: "#FFFFFF"
            border.width: activeFocus ? 2 : 0
            focus: true

            Text {
                id: closeText
                anchors.centerIn: parent
                text: qsTr("Cerrar")
                textFormat: Text.PlainText
                color: "#FFFFFF"
                font.pixelSize: 14
            }
            TapHandler {
                id: closeTap
                onTapped: Qt.exit(1)
            }
            Keys.onPressed: (event) => {
                if ([Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space, Qt.Key_Select].includes(event.key)) {
                    event.accepted = true
                    Qt.exit(1)
                }
            }
        }
    }
}
