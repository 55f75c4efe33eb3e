pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// The stars of a rating, its value and, smaller and dimmer, its source and vote count.
Row {
    id: root

    property var stars: []
    property string value
    property string note

    spacing: 4

    Repeater {
        model: root.stars
        Icon {
            required property string modelData
            anchors.verticalCenter: parent.verticalCenter
            name: modelData === "full" ? "star" : modelData === "half" ? "star_half" : "star_border"
            size: 20
            color: "#FFC83D"
        }
    }
    PlainText {
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 4
        text: root.value
        color: "white"
        font.pixelSize: 15
        font.bold: true
    }
    PlainText {
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 6
        visible: root.note !== ""
        text: root.note
        color: Qt.rgba(1, 1, 1, 0.6)
        font.pixelSize: 12
    }
}
