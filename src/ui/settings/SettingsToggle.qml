import QtQuick
import Palimor.Ui

// A row with a switch beside its texts at any width.
Item {
    id: row

    property string title
    property string detail
    property bool checked: false
    property alias toggle: toggle

    signal toggled(bool on)

    width: parent ? parent.width : 0
    implicitHeight: Math.max(texts.implicitHeight, toggle.height) + 28

    // The line that parts it from the row above.
    Rectangle {
        visible: row.y > 0
        x: 16
        width: row.width - 32
        height: 1
        color: Theme.divider
    }
    Column {
        id: texts
        x: 16
        y: (row.height - implicitHeight) / 2
        width: row.width - 32 - toggle.width - 16
        spacing: 3
        PlainText {
            width: parent.width
            text: row.title
            font.pixelSize: 14
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        PlainText {
            width: parent.width
            visible: row.detail !== ""
            text: row.detail
            color: Theme.hint
            font.pixelSize: 12
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
    }
    Toggle {
        id: toggle
        x: row.width - 16 - width
        anchors.verticalCenter: parent.verticalCenter
        checked: row.checked
        onToggled: (on) => row.toggled(on)
    }
}
