import QtQuick
import Palimor.Ui

// A failed download: its picture, name and message (cut to 4 lines, or 40 while its log is open),
// with retry, delete and the log's toggle.
Rectangle {
    id: card

    required property string key
    required property string name
    required property string logo
    required property bool series
    required property string initials
    required property string message
    required property bool expanded

    signal retry(string id)
    signal remove(string id)
    signal toggleLog(string id)

    implicitHeight: content.implicitHeight + 24
    radius: 14
    color: Theme.card

    DownloadThumb {
        id: thumb
        x: 14
        y: 12
        url: card.logo
        series: card.series
        initials: card.initials
    }
    Column {
        id: content
        anchors.left: thumb.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 12
        spacing: 6
        PlainText { width: parent.width; text: card.name; font.bold: true; maximumLineCount: 1; TextRole.elides: true; TextRole.fromData: true }
        PlainText {
            id: errorText
            objectName: "errorMessage"
            width: parent.width
            text: card.message
            color: Theme.warning
            wrapMode: Text.WrapAnywhere
            maximumLineCount: card.expanded ? 40 : 4
        }
        Row {
            spacing: 8
            DialogButton {
                objectName: "retry"
                label: qsTr("Reintentar")
                icon: "refresh"
                onTap: card.retry(card.key)
            }
            DialogButton {
                objectName: "deleteDownload"
                label: qsTr("Borrar descarga")
                icon: "delete"
                danger: true
                onTap: card.remove(card.key)
            }
            DialogButton {
                objectName: "log"
                // Only a message that is cut has more to show.
                visible: card.expanded || errorText.truncated
                label: card.expanded ? qsTr("Ocultar registro") : qsTr("Ver registro")
                onTap: card.toggleLog(card.key)
            }
        }
    }
}
