import QtQuick
import Palimor.Ui

// One glyph of the icon font, by name.
Text {
    property string name
    property real size: 20

    // Hidden icons are not laid out: cards carry several that are mostly hidden.
    text: visible ? name : ""
    textFormat: Text.PlainText
    font.family: Icons.family
    font.pixelSize: size
    color: Theme.text
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
}
