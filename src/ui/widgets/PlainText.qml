import QtQuick
import Palimor.Ui

// Text from outside the program (names, plots, guide titles, errors): never read as markup.
Text {
    textFormat: Text.PlainText
    color: Theme.text
    font.pixelSize: 14
    elide: Text.ElideRight
}
