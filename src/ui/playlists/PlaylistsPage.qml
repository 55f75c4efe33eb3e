pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// The playlists section: a tile per stored playlist below the add button; a tile's drag to the
// left or the Delete key asks before the playlist goes.
FocusScope {
    id: page

    property alias list: list
    property alias addButton: addButton

    // Down from the top bar lands on the list's current tile, or on the add button without lists.
    TvFocus.start: list.visible ? list : addButton

    PlaylistsModel {
        id: playlists
        services: EngineServices.services
    }

    PlainText {
        anchors.centerIn: parent
        visible: playlists.count === 0
        text: qsTr("Todavía no hay listas.")
        color: Theme.hint
        font.pixelSize: 15
    }

    ListView {
        id: list
        objectName: "playlists"
        anchors.fill: parent
        anchors.topMargin: 68
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        bottomMargin: 20
        spacing: 10
        clip: true
        model: playlists
        keyNavigationEnabled: true
        activeFocusOnTab: true
        visible: playlists.count > 0

        remove: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: 300 }
        }
        displaced: Transition {
            NumberAnimation { property: "y"; duration: 300; easing.type: Easing.OutCubic }
        }

        delegate: PlaylistTile {
            required property int index
            objectName: "playlist" + index
            width: ListView.view.width
            focus: ListView.isCurrentItem
            onTap: playlists.select(playlistId)
            onEdit: EngineServices.navigator.openPlaylistEditor(playlistId)
            onDeleteAsked: {
                confirm.playlistId = playlistId
                confirm.title = playlists.deleteTitle(playlistId)
                confirm.tile = this
                confirm.open()
            }
        }
    }

    Tappable {
        id: addButton
        objectName: "addPlaylist"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 16
        anchors.rightMargin: 20
        width: addRow.implicitWidth + 28
        height: 38
        radius: 19
        focus: playlists.count === 0
        onTap: EngineServices.navigator.openPlaylistEditor("")
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Agregar lista")

        Rectangle {
            anchors.fill: parent
            radius: 19
            color: Theme.accentFill
        }
        Row {
            id: addRow
            anchors.centerIn: parent
            spacing: 6
            Icon { anchors.verticalCenter: parent.verticalCenter; name: "add"; size: 18; color: "white" }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Agregar lista")
                color: "white"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }

    ConfirmDialog {
        id: confirm
        property string playlistId
        property PlaylistTile tile
        confirmText: qsTr("Eliminar")
        destructive: true
        onAnswered: (yes) => {
            if (yes)
                playlists.remove(playlistId)
            else if (tile)
                tile.slideBack()
            tile = null
        }
    }
}
