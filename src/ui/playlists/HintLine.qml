import QtQuick
import Palimor.Ui

// A small hint under the controls of the editor, indented under them on wide rows.
PlainText {
    property bool wide: true
    leftPadding: wide ? 96 : 0
    color: Theme.hint
    font.pixelSize: 12
    wrapMode: Text.Wrap
    elide: Text.ElideNone
}
