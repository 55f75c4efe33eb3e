import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// Nothing more to try: why, in the user's words, and on request the engine's own line and its
// recent log.
Item {
    id: panel

    required property PlayerPageModel model
    property alias detailsButton: details

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 12
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, panel.parent ? panel.parent.width - 48 : 600)
            text: panel.model.failureText
            color: "white"
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        // libmpv's own line, as it gave it (in its language), under the reason in the user's
        // words, with the details.
        PlainText {
            objectName: "failureDetail"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, panel.parent ? panel.parent.width - 48 : 600)
            visible: text !== "" && panel.model.detailsOpen
            TextRole.fromData: true
            text: panel.model.failureDetail
            color: "#B3FFFFFF"
            font.pixelSize: 12
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 3
        }
        PlayerTextButton {
            id: details
            objectName: "showDetails"
            anchors.horizontalCenter: parent.horizontalCenter
            text: panel.model.detailsLabel
            onTap: panel.model.toggleDetails()
        }
        ScrollView {
            visible: panel.model.detailsOpen
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(700, panel.parent ? panel.parent.width - 48 : 700)
            height: Math.min(180, log.implicitHeight)
            clip: true
            background: Rectangle { color: "#99000000"; radius: 6 }
            TextEdit {
                id: log
                width: parent.width
                text: panel.model.logText
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                color: "#DDFFFFFF"
                font.pixelSize: 12
                font.family: "monospace"
                padding: 8
            }
        }
    }
}
