import QtQuick
import Palimor.Ui

// The player's controls over dark edges: back and titles at the top, the transport buttons in the
// middle, the live badge or the clock with the action buttons and the seek bar at the bottom.
Item {
    id: controls

    required property PlayerPageModel model
    readonly property bool interactive: model.controlsShown
    property alias playButton: play

    signal backRequested()
    signal settingsRequested()
    signal guideRequested()

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 140
        gradient: Gradient {
            GradientStop { position: 0; color: "#B3000000" }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 170
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: "#CC000000" }
        }
    }

    Row {
        id: top
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 8
        PlayerButton {
            objectName: "playerBack"
            icon: "arrow_back"
            iconSize: 26
            toolTip: qsTr("Volver")
            interactive: controls.interactive
            onTap: controls.backRequested()
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: top.width - 60
            PlainText {
                width: parent.width
                text: controls.model.title
                TextRole.elides: true
                TextRole.fromData: true
                color: "white"
                font.pixelSize: 18
                font.bold: true
            }
            PlainText {
                width: parent.width
                visible: text !== ""
                text: controls.model.subtitle
                color: "#CCFFFFFF"
                font.pixelSize: 13
            }
        }
    }

    Row {
        id: transport
        anchors.horizontalCenter: parent.horizontalCenter
        // The failure panel holds the middle of the page: the buttons wait above the bottom row.
        y: controls.model.failed ? bottomRow.y - height - 8 : (parent.height - height) / 2
        spacing: 22
        PlayerButton {
            objectName: "previous"
            anchors.verticalCenter: parent.verticalCenter
            visible: controls.model.hasPrevious
            icon: "skip_previous"
            iconSize: 30
            toolTip: controls.model.previousToolTip
            interactive: controls.interactive
            onTap: { controls.model.bumpControls(); controls.model.go(-1) }
        }
        PlayerButton {
            objectName: "seekBack"
            anchors.verticalCenter: parent.verticalCenter
            visible: controls.model.canSeek
            icon: "replay_10"
            iconSize: 34
            toolTip: qsTr("Retroceder 10 s")
            interactive: controls.interactive
            onTap: { controls.model.bumpControls(); controls.model.seekBy(-10) }
        }
        PlayerButton {
            id: play
            objectName: "play"
            anchors.verticalCenter: parent.verticalCenter
            visible: controls.model.canPlay
            icon: controls.model.playing ? "pause" : "play_arrow"
            iconSize: 46
            filled: true
            toolTip: controls.model.playToolTip
            interactive: controls.interactive
            onTap: controls.model.togglePlay()
        }
        PlayerButton {
            objectName: "seekForward"
            anchors.verticalCenter: parent.verticalCenter
            visible: controls.model.canSeek
            icon: "forward_30"
            iconSize: 34
            toolTip: qsTr("Avanzar 30 s")
            interactive: controls.interactive
            onTap: { controls.model.bumpControls(); controls.model.seekBy(30) }
        }
        PlayerButton {
            objectName: "next"
            anchors.verticalCenter: parent.verticalCenter
            visible: controls.model.hasNext
            icon: "skip_next"
            iconSize: 30
            toolTip: controls.model.nextToolTip
            interactive: controls.interactive
            onTap: { controls.model.bumpControls(); controls.model.go(1) }
        }
    }

    Column {
        id: bottomRow
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        x: 16
        width: parent.width - 32
        spacing: 4

        Item {
            width: parent.width
            height: 44
            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: actions.left
                anchors.rightMargin: 12
                spacing: 10
                Rectangle {
                    visible: controls.model.live
                    anchors.verticalCenter: parent.verticalCenter
                    width: liveText.implicitWidth + 14
                    height: 22
                    radius: 4
                    color: Theme.dangerFill
                    PlainText {
                        id: liveText
                        anchors.centerIn: parent
                        text: qsTr("EN DIRECTO")
                        color: "white"
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
                // The programme on air and the next one; without the next in a narrow window.
                Loader {
                    active: controls.model.hasGuide && EngineServices.services !== null
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - liveText.implicitWidth - 24
                    sourceComponent: NowOnChannel {
                        playlistId: controls.model.guidePlaylistId
                        streamId: controls.model.guideStreamId
                        compact: controls.width < 700
                        color: "white"
                        shadowColor: "#99000000"
                        pixelSize: 12.5
                    }
                }
                PlainText {
                    objectName: "clock"
                    visible: controls.model.timeline
                    anchors.verticalCenter: parent.verticalCenter
                    text: controls.model.clockText
                    color: "white"
                    font.pixelSize: 14
                }
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                PlayerButton {
                    objectName: "guide"
                    visible: controls.model.hasGuide
                    icon: "event_note"
                    iconSize: 24
                    toolTip: qsTr("Guía del canal")
                    interactive: controls.interactive
                    onTap: { controls.model.bumpControls(); controls.guideRequested() }
                }
                PlayerButton {
                    objectName: "settings"
                    icon: "settings"
                    iconSize: 24
                    toolTip: qsTr("Ajustes")
                    interactive: controls.interactive
                    onTap: { controls.model.bumpControls(); controls.settingsRequested() }
                }
                PlayerButton {
                    objectName: "cast"
                    icon: "cast"
                    iconSize: 24
                    toolTip: qsTr("Transmitir a la TV")
                    interactive: controls.interactive
                    onTap: { controls.model.bumpControls(); controls.model.showCastMessage() }
                }
                PlayerButton {
                    objectName: "floatingWindow"
                    visible: controls.model.pipAvailable
                    icon: "picture_in_picture_alt"
                    iconSize: 24
                    toolTip: qsTr("Ventana flotante")
                    interactive: controls.interactive
                    onTap: { controls.model.bumpControls(); controls.model.enterPip() }
                }
            }
        }
        SeekBar {
            objectName: "bar"
            visible: controls.model.timeline && controls.model.canSeek
            width: parent.width
            model: controls.model
            interactive: controls.interactive
        }
    }
}
