import QtQuick
import Palimor.Ui

// The storage the downloads use against their limit, with the limit's stepper.
Rectangle {
    id: root

    required property DownloadsModel model

    implicitHeight: content.implicitHeight + 32
    radius: 14
    color: Theme.card

    Column {
        id: content
        x: 16
        y: 16
        width: root.width - 32
        spacing: 10
        Row {
            spacing: 10
            Icon { name: "storage"; size: 22; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
            PlainText { text: qsTr("Espacio usado"); font.bold: true; anchors.verticalCenter: parent.verticalCenter }
        }
        Item {
            width: parent.width
            height: Math.max(line.implicitHeight, stepper.implicitHeight)
            PlainText {
                id: line
                objectName: "spaceLine"
                anchors.left: parent.left
                anchors.right: stepper.left
                anchors.verticalCenter: parent.verticalCenter
                text: root.model.storageLine
                color: Theme.textDim
            }
            DownloadStepper {
                id: stepper
                objectName: "limit"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: root.model.limitText
                canLower: root.model.canLowerLimit
                canRaise: root.model.canRaiseLimit
                onStep: (direction) => root.model.stepLimit(direction)
            }
        }
        Rectangle {
            width: parent.width
            height: 6
            radius: 3
            color: Theme.inputFill
            Rectangle {
                width: parent.width * root.model.storageFraction
                height: parent.height
                radius: 3
                color: Theme.accent
            }
        }
    }
}
