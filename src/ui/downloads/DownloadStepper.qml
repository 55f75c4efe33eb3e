import QtQuick
import Palimor.Ui

// A value with minus and plus buttons.
Row {
    id: root

    property string text
    property bool canLower: true
    property bool canRaise: true

    signal step(int direction)

    spacing: 8

    RoundIconButton {
        objectName: "less"
        size: 32
        icon: "remove"
        enabled: root.enabled && root.canLower
        onTap: root.step(-1)
    }
    PlainText {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(implicitWidth, 48)
        horizontalAlignment: Text.AlignHCenter
        text: root.text
        font.bold: true
    }
    RoundIconButton {
        objectName: "more"
        size: 32
        icon: "add"
        enabled: root.enabled && root.canRaise
        onTap: root.step(1)
    }
}
