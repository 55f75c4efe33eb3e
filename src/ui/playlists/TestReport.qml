import QtQuick
import Palimor.Ui

// The report of the last connection test: a green check or an orange warning and its paragraph.
Rectangle {
    id: report

    property bool ok: false
    property string text
    readonly property color tone: ok ? Theme.success : Theme.warning

    implicitHeight: Math.max(line.implicitHeight, 20) + 24
    radius: 10
    color: Theme.withOpacity(tone, 0.12)
    border.color: Theme.withOpacity(tone, 0.4)

    Icon {
        id: mark
        x: 12
        y: 12
        name: report.ok ? "check_circle" : "warning"
        size: 20
        color: report.tone
    }
    PlainText {
        id: line
        objectName: "testReport"
        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        text: report.text
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        font.pixelSize: 13
    }
}
