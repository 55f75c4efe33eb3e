import QtQuick
import QtQuick.Window
import Palimor.Player

// The video view filling a window: used by the window program and by the view's tests.
Window {
    id: window

    required property QtObject player

    width: 320
    height: 240
    visible: true
    color: "black"
    title: "Palimor video view"

    VideoView {
        anchors.fill: parent
        player: window.player
    }
}
