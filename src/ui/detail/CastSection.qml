pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Palimor.Ui

// The director (or creators) of a title and the row of its cast, with initials where a person has
// no photo.
Column {
    id: root

    property string directorLabel
    property string directorText
    property var people: []

    spacing: 6
    visible: directorText !== "" || people.length > 0

    PlainText {
        visible: root.directorText !== ""
        text: root.directorLabel
        color: Qt.rgba(1, 1, 1, 0.6)
        font.pixelSize: 12
        font.bold: true
    }
    PlainText {
        width: Math.min(root.width, 700)
        visible: root.directorText !== ""
        text: root.directorText
        TextRole.fromData: true
        color: "white"
        wrapMode: Text.WordWrap
        maximumLineCount: 2
    }
    PlainText {
        visible: root.people.length > 0
        topPadding: 8
        text: qsTr("Reparto")
        color: Qt.rgba(1, 1, 1, 0.6)
        font.pixelSize: 12
        font.bold: true
    }
    ListView {
        id: row
        objectName: "castSection"
        visible: root.people.length > 0
        width: root.width
        height: 120
        orientation: ListView.Horizontal
        spacing: 14
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.people
        delegate: Column {
            id: person
            required property var modelData
            width: 86
            spacing: 4
            RemotePoster {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 70
                height: 70
                radius: 35
                url: person.modelData.photo
                icon: "image"
                label: person.modelData.initials
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle { width: 70; height: 70; radius: 35 }
                }
            }
            PlainText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: person.modelData.name
                TextRole.elides: true
                TextRole.fromData: true
                color: "white"
                font.pixelSize: 12
                maximumLineCount: 1
            }
            PlainText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: text !== ""
                text: person.modelData.character
                TextRole.elides: true
                TextRole.fromData: true
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: 11
                maximumLineCount: 1
            }
        }
    }
}
