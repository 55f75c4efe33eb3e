import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A short message at the bottom of the window, gone after four seconds.
Popup {
    id: popup

    property string text
    // From the window's bottom edge.
    property real bottomGap: 32

    function show(message) {
        text = message
        open()
        hide.restart()
    }

    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - bottomGap : 0
    padding: 14
    closePolicy: Popup.CloseOnEscape
    focus: false
    background: Rectangle {
        radius: 10
        color: Theme.card
        border.color: Theme.divider
    }
    contentItem: PlainText {
        text: popup.text
        wrapMode: Text.WordWrap
    }

    Timer {
        id: hide
        interval: 4000
        onTriggered: popup.close()
    }
}
