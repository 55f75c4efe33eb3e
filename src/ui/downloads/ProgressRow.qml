import QtQuick
import Palimor.Ui

// A download under way: its picture, name, a bar (moving endlessly while it waits), its status and
// the pause, resume and cancel buttons.
Item {
    id: row

    required property string key
    required property string name
    required property string logo
    required property bool series
    required property string initials
    required property bool determinate
    required property double progress
    required property string status
    required property bool canPause
    required property bool canResume

    signal pause(string id)
    signal resume(string id)
    signal cancel(string id)

    implicitHeight: 70

    DownloadThumb {
        id: thumb
        anchors.verticalCenter: parent.verticalCenter
        url: row.logo
        series: row.series
        initials: row.initials
    }
    Column {
        anchors.left: thumb.right
        anchors.leftMargin: 14
        anchors.right: buttons.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        PlainText { width: parent.width; text: row.name; font.bold: true; maximumLineCount: 1; TextRole.elides: true; TextRole.fromData: true }
        ThinBar {
            width: parent.width
            value: row.progress
            indeterminate: !row.determinate
        }
        PlainText {
            objectName: "status"
            width: parent.width
            text: row.status
            color: Theme.hint
            font.pixelSize: 12
            maximumLineCount: 1
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        RoundIconButton {
            visible: row.canPause
            size: 36
            icon: "pause"
            toolTip: qsTr("Pausar")
            onTap: row.pause(row.key)
        }
        RoundIconButton {
            visible: row.canResume
            size: 36
            icon: "play_arrow"
            toolTip: qsTr("Reanudar")
            onTap: row.resume(row.key)
        }
        RoundIconButton {
            size: 36
            icon: "close"
            toolTip: qsTr("Cancelar descarga")
            onTap: row.cancel(row.key)
        }
    }
}
