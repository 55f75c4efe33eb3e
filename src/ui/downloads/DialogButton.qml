import QtQuick
import Palimor.Ui

// A button of the program's dialogs: a text button, or filled in the accent colour, with an
// optional symbol before its text; red for what deletes.
TvFocusable {
    id: root

    property string label
    property string icon
    property bool filled: false
    property bool danger: false
    readonly property color contentColor: filled ? Theme.onAccent : danger ? Theme.danger : Theme.accentText

    radius: 18
    implicitWidth: content.implicitWidth + 32
    implicitHeight: 36
    Keys.onLeftPressed: (event) => event.accepted = FocusNavigator.move(root, FocusNavigator.Left)
    Keys.onRightPressed: (event) => event.accepted = FocusNavigator.move(root, FocusNavigator.Right)

    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.filled ? Theme.accentFill : "transparent"
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Icon {
            objectName: "icon"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== ""
            name: root.icon
            size: 18
            color: root.contentColor
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.contentColor
            font.bold: true
        }
    }
    TapHandler {
        onTapped: root.tap()
    }
}
