import QtQuick
import Palimor.Ui

// The smart downloads: on or off, how many episodes stay ready ahead, whether a finished one is
// deleted, and how many downloads run at once.
Rectangle {
    id: root

    required property DownloadsModel model

    implicitHeight: content.implicitHeight + 32
    radius: 14
    color: Theme.card

    component Line: Item {
        id: line
        property string label
        property string detail
        default property alias control: holder.data
        width: content.width
        height: Math.max(texts.implicitHeight, holder.childrenRect.height) + 8
        Column {
            id: texts
            anchors.left: parent.left
            anchors.right: holder.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            PlainText { width: parent.width; text: line.label; wrapMode: Text.WordWrap }
            PlainText {
                width: parent.width
                visible: text !== ""
                text: line.detail
                color: Theme.hint
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
        }
        Item {
            id: holder
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    Column {
        id: content
        x: 16
        y: 16
        width: root.width - 32
        spacing: 10
        Item {
            width: parent.width
            height: 32
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Icon { name: "bolt"; size: 22; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                PlainText { text: qsTr("Descargas inteligentes"); font.bold: true; anchors.verticalCenter: parent.verticalCenter }
            }
            SettingSwitch {
                objectName: "smartDownloads"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: root.model.smartEnabled
                onToggled: (on) => root.model.setSmartEnabled(on)
            }
        }
        PlainText {
            width: parent.width
            text: qsTr("Cuando terminas un episodio descargado, Palimor lo borra y baja el siguiente. Así siempre tienes los próximos listos sin llenar el disco.")
            color: Theme.hint
            wrapMode: Text.WordWrap
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Column {
            objectName: "smartOptions"
            width: parent.width
            spacing: 6
            enabled: root.model.smartEnabled
            opacity: enabled ? 1 : 0.45
            Line {
                label: qsTr("Episodios listos por delante")
                DownloadStepper {
                    objectName: "ahead"
                    text: root.model.episodesAhead
                    canLower: root.model.canLowerAhead
                    canRaise: root.model.canRaiseAhead
                    onStep: (direction) => root.model.stepAhead(direction)
                }
            }
            Line {
                label: qsTr("Borrar el episodio al terminarlo")
                SettingSwitch {
                    checked: root.model.deleteWatched
                    onToggled: (on) => root.model.setDeleteWatched(on)
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Line {
            label: qsTr("Descargas a la vez")
            detail: qsTr("Cada una ocupa una conexión de tu cuenta mientras dura.")
            DownloadStepper {
                objectName: "atOnce"
                text: root.model.simultaneous
                canLower: root.model.canLowerSimultaneous
                canRaise: root.model.canRaiseSimultaneous
                onStep: (direction) => root.model.stepSimultaneous(direction)
            }
        }
    }
}
