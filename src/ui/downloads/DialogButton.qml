import QtQuick
import Palimor.Ui

// A button of the program's dialogs: a text button, or filled in the accent colour.
TvFocusable {
    id: root

    property string label
    property bool filled: false

    radius: 18
    implicitWidth: text.implicitWidth + 32
    implicitHeight: 36
    Keys.onLeftPressed: (event) => event.accepted = FocusNavigator.move(root, FocusNavigator.Left)
    Keys.onRightPressed: (event) => event.accepted = FocusNavigator.move(root, FocusNavigator.Right)

    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.filled ? Theme.accent : "transparent"
    }
    PlainText {
        id: text
        anchors.centerIn: parent
        text: root.label
        color: root.filled ? "white" : Theme.accent
        font.bold: true
    }
    TapHandler {
        onTapped: root.tap()
    }
}
