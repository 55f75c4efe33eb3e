import QtQuick
import Palimor.Ui

// A section whose page is still to come says so.
Item {
    id: page
    property int section: 0
    property ShellModel shell

    Column {
        anchors.centerIn: parent
        spacing: 10
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: page.shell ? page.shell.sectionIcon(page.section) : ""
            size: 56
            color: Theme.hint
        }
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.shell ? page.shell.sectionLabel(page.section) : ""
            font.pixelSize: 18
            font.bold: true
        }
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Esta página aún no está disponible.")
            color: Theme.hint
        }
    }
}
