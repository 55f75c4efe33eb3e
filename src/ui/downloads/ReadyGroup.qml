pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// A card of titles ready to watch offline: a series' episodes together under its name, or one film.
Rectangle {
    id: card

    required property string key
    required property string seriesName
    required property var items

    signal play(string id)
    signal remove(string id)

    implicitHeight: content.implicitHeight + 24
    radius: 14
    color: Theme.card

    Column {
        id: content
        x: 14
        y: 12
        width: card.width - 28
        spacing: 10
        PlainText {
            visible: card.seriesName !== ""
            text: card.seriesName
            TextRole.fromData: true
            font.bold: true
            font.pixelSize: 16
        }
        Repeater {
            model: card.items
            delegate: Item {
                id: ready
                required property var modelData
                width: content.width
                height: 64
                DownloadThumb {
                    id: thumb
                    anchors.verticalCenter: parent.verticalCenter
                    url: ready.modelData.logo
                    series: ready.modelData.series
                    initials: ready.modelData.initials
                }
                Column {
                    anchors.left: thumb.right
                    anchors.leftMargin: 14
                    anchors.right: actions.left
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    PlainText { width: parent.width; text: ready.modelData.name; font.bold: true; maximumLineCount: 1; TextRole.elides: true; TextRole.fromData: true }
                    PlainText {
                        width: parent.width
                        visible: text !== ""
                        text: ready.modelData.subtitle
                        TextRole.elides: true
                        TextRole.fromData: true
                        color: Theme.hint
                        maximumLineCount: 1
                    }
                    PlainText {
                        objectName: "listLine"
                        width: parent.width
                        text: ready.modelData.line
                        color: Theme.hint
                        font.pixelSize: 12
                    }
                }
                Row {
                    id: actions
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    RoundIconButton {
                        objectName: "watchOffline"
                        size: 38
                        icon: "play_arrow"
                        selected: true
                        toolTip: qsTr("Ver sin conexión")
                        onTap: card.play(ready.modelData.id)
                    }
                    RoundIconButton {
                        size: 38
                        icon: "delete"
                        danger: true
                        toolTip: qsTr("Borrar descarga")
                        onTap: card.remove(ready.modelData.id)
                    }
                }
            }
        }
    }
}
