import QtQuick
import Palimor.Ui

// A labelled row of the editor: the label in a right-aligned column 84 wide beside the control
// when there is room (380 or more), else above it.
Item {
    id: row

    property string label
    default property alias control: slot.data
    readonly property bool wide: width >= 380

    implicitHeight: wide ? Math.max(caption.implicitHeight, slot.childrenRect.height)
                         : caption.implicitHeight + 6 + slot.childrenRect.height

    PlainText {
        id: caption
        width: row.wide ? 84 : row.width
        y: row.wide ? (row.height - height) / 2 : 0
        horizontalAlignment: row.wide ? Text.AlignRight : Text.AlignLeft
        text: row.label
        color: Theme.textDim
        font.pixelSize: 13
        // A long label ("Playlist address") takes two lines rather than losing its end.
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }
    Item {
        id: slot
        x: row.wide ? 96 : 0
        y: row.wide ? 0 : caption.height + 6
        width: row.width - x
        height: childrenRect.height
    }
}
