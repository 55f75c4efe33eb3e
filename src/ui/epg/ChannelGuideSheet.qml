import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The guide of a channel in a sheet that rises from the bottom of the window: at most 620 wide,
// its content at most 85 % of the window's height. It removes itself once closed.
Popup {
    id: sheet

    property string playlistId
    property string streamId
    property string title

    signal finished()

    modal: true
    focus: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20
    width: Math.min(620, parent ? parent.width : 620)
    height: Math.min(guide.contentHeight, (parent ? parent.height : 600) * 0.85) + topPadding + bottomPadding
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0

    background: Rectangle {
        color: Theme.panel
        radius: 16
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 16
            color: Theme.panel
        }
    }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent ? sheet.parent.height : 0; duration: 180; easing.type: Easing.InCubic }
    }

    contentItem: ChannelGuide {
        id: guide
        playlistId: sheet.playlistId
        streamId: sheet.streamId
        title: sheet.title
        focus: true
    }

    onClosed: {
        sheet.finished()
        sheet.destroy()
    }
}
