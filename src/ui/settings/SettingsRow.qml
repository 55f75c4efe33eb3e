import QtQuick
import Palimor.Ui

// One row: the title with its detail under it and, when given, a control. From 560 wide the
// control stands beside the texts, vertically centred; narrower, under them and right-aligned.
Item {
    id: row

    property string title
    property string detail
    default property alias control: slot.data
    readonly property bool hasControl: slot.children.length > 0
    readonly property bool wide: width >= 560
    readonly property real controlWidth: slot.childrenRect.width
    readonly property real controlHeight: slot.childrenRect.height

    width: parent ? parent.width : 0
    implicitHeight: wide || !hasControl ? Math.max(texts.implicitHeight, controlHeight) + 28
                                        : texts.implicitHeight + 10 + controlHeight + 28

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
        y: row.wide || !row.hasControl ? (row.height - implicitHeight) / 2 : 14
        width: row.wide && row.hasControl ? row.width - 32 - row.controlWidth - 16 : row.width - 32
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
    Item {
        id: slot
        width: childrenRect.width
        height: childrenRect.height
        x: row.width - 16 - width
        y: row.wide ? (row.height - height) / 2 : texts.y + texts.implicitHeight + 10
    }
}
