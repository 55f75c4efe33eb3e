import QtQuick
import Palimor.Ui

// A season of the selector: highlighted (light, bold dark label) when shown, faint otherwise.
Tappable {
    id: root

    property string name
    property bool selected: false

    implicitWidth: label.implicitWidth + 32
    implicitHeight: 36
    radius: 18

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        // Light on the dark theme, dark on the light one: the chip of the season shown stands out.
        color: root.selected ? Theme.text : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)
    }
    PlainText {
        id: label
        anchors.centerIn: parent
        text: root.name
        TextRole.fromData: true
        color: root.selected ? Theme.background : Theme.textDim
        font.bold: root.selected
        maximumLineCount: 1
    }
}
