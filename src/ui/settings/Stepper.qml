import QtQuick
import Palimor.Ui

// The value, then "−" and "+"; a button without room to step is disabled.
Row {
    id: stepper

    property string value
    property bool canLower: true
    property bool canRaise: true

    signal lower()
    signal raise()

    spacing: 8

    PlainText {
        anchors.verticalCenter: parent.verticalCenter
        text: stepper.value
        font.pixelSize: 13
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignRight
    }
    RoundIconButton {
        objectName: "less"
        anchors.verticalCenter: parent.verticalCenter
        size: 32
        icon: "remove"
        enabled: stepper.canLower
        onTap: stepper.lower()
    }
    RoundIconButton {
        objectName: "more"
        anchors.verticalCenter: parent.verticalCenter
        size: 32
        icon: "add"
        enabled: stepper.canRaise
        onTap: stepper.raise()
    }
}
