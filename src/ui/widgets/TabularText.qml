import QtQuick
import Palimor.Ui

// A short text of figures (a time, a count) whose digits all take the same width, whatever the
// font: each digit stands centred in a cell as wide as the font's widest digit, every other
// character takes its own width. Texts of the same shape then line up in a column.
Row {
    id: root

    property string text
    property color color: Theme.text
    property alias font: metrics.font
    readonly property real digitWidth: {
        metrics.font // followed
        let widest = 0
        for (const digit of "0123456789")
            widest = Math.max(widest, metrics.advanceWidth(digit))
        return widest
    }

    FontMetrics {
        id: metrics
        font.pixelSize: 14
    }

    Repeater {
        model: root.text.split("")
        Text {
            required property string modelData
            readonly property bool digit: modelData >= "0" && modelData <= "9"
            width: digit ? root.digitWidth : metrics.advanceWidth(modelData)
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: modelData
            color: root.color
            font: metrics.font
        }
    }
}
