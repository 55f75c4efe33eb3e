pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// One line about the channel's programme on air and the next one, cut with an ellipsis at its
// end; no size while nothing is on air.
Item {
    id: root

    property string playlistId
    property string streamId
    property bool compact: false
    property color color: Theme.text
    property real pixelSize: 13
    // A shadow under the letters, for a line drawn over a picture.
    property color shadowColor: "transparent"
    readonly property bool shown: line.shown

    implicitWidth: shown ? row.implicitWidth : 0
    implicitHeight: shown ? row.implicitHeight : 0
    visible: shown
    clip: true

    NowOnChannelModel {
        id: line
        services: EngineServices.services
        playlistId: root.playlistId
        streamId: root.streamId
        compact: root.compact
    }

    Row {
        id: row
        Repeater {
            id: pieces
            model: line.spans
            delegate: PlainText {
                id: piece
                required property var modelData
                required property int index
                // Each piece takes what is left of the line; the one reaching the end is cut.
                readonly property real room: root.width - piece.x
                width: Math.max(0, Math.min(implicitWidth, room))
                visible: room > 0
                text: modelData.text
                TextRole.elides: true
                color: root.color
                style: root.shadowColor.a > 0 ? Text.Raised : Text.Normal
                styleColor: root.shadowColor
                opacity: modelData.dim ? 0.7 : 1
                font.pixelSize: root.pixelSize
                font.weight: modelData.strong ? Font.DemiBold : Font.Normal
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
