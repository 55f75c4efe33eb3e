import QtQuick
import Palimor.Ui

// One playlist: its name and kind, the edit button and, when selected, a check. Dragging it to
// the left uncovers the red delete background; let go far enough and it asks before deleting.
Tappable {
    id: tile

    required property string playlistId
    required property string name
    required property string subtitle
    required property bool selected

    signal edit()
    signal deleteAsked()

    // A tile as wide as its clipped list: grown it would lose its edges, so the rings alone mark it.
    focusScale: 1

    // Slides the tile back after a "no".
    function slideBack() {
        face.x = 0
    }

    height: 68
    radius: 12
    clip: true
    Accessible.role: Accessible.Button
    Accessible.name: name

    // The edit button lies inside the tile, so the arrows reach it and come back from it here.
    Keys.onRightPressed: (event) => {
        event.accepted = true
        editButton.forceActiveFocus(Qt.TabFocusReason)
    }
    Keys.onDeletePressed: (event) => {
        event.accepted = true
        face.x = -tile.width
        tile.deleteAsked()
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.danger
        visible: face.x < 0
        Icon {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            name: "delete"
            size: 24
            color: "white"
        }
    }

    Rectangle {
        id: face
        objectName: "playlistFace"
        width: parent.width
        height: parent.height
        radius: 12
        color: Theme.card
        border.width: tile.selected ? 2 : 1
        border.color: tile.selected ? Theme.accent : Theme.divider
        Behavior on x {
            enabled: !drag.active
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }

        Column {
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.right: trailing.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            PlainText {
                width: parent.width
                text: tile.name
                TextRole.elides: true
                TextRole.fromData: true
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            PlainText {
                width: parent.width
                text: tile.subtitle
                color: Theme.hint
                font.pixelSize: 12
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            RoundIconButton {
                id: editButton
                objectName: "editPlaylist"
                Keys.onLeftPressed: (event) => {
                    event.accepted = true
                    tile.forceActiveFocus(Qt.TabFocusReason)
                }
                anchors.verticalCenter: parent.verticalCenter
                size: 36
                icon: "edit"
                onTap: tile.edit()
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.selected
                name: "check_circle"
                size: 24
                color: Theme.accent
            }
        }

        DragHandler {
            id: drag
            target: face
            xAxis.minimum: -tile.width
            xAxis.maximum: 0
            yAxis.enabled: false
            onActiveChanged: {
                if (active)
                    return
                if (face.x < -tile.width * 0.4) {
                    face.x = -tile.width
                    tile.deleteAsked()
                } else {
                    face.x = 0
                }
            }
        }
    }
}
