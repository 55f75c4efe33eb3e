pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A channel's coming programmes: the heading with the channel's name, then the list, or while
// there is none, the loading row or the note that the channel has no guide.
FocusScope {
    id: root

    property string playlistId
    property string streamId
    property string title
    readonly property alias guide: guide
    readonly property real contentHeight: heading.height + body.implicitHeight

    implicitHeight: contentHeight

    ChannelGuideModel {
        id: guide
        services: EngineServices.services
        playlistId: root.playlistId
        streamId: root.streamId
    }

    Column {
        id: heading
        width: parent.width
        spacing: 2
        bottomPadding: 10
        PlainText {
            text: qsTr("Guía del canal")
            font.pixelSize: 17
            font.bold: true
        }
        PlainText {
            width: parent.width
            text: root.title
            TextRole.elides: true
            TextRole.fromData: true
            color: Theme.hint
            maximumLineCount: 1
        }
        Item { width: 1; height: 8 }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
    }

    Item {
        id: body
        anchors.top: heading.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        implicitHeight: guide.body === ChannelGuideModel.Programmes ? list.contentHeight + 16 : 120

        Row {
            objectName: "loadingRow"
            anchors.centerIn: parent
            visible: guide.body === ChannelGuideModel.Loading
            spacing: 10
            Spinner {
                width: 22
                height: 22
                running: parent.visible
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                text: qsTr("Cargando la guía…")
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Column {
            objectName: "noGuide"
            anchors.centerIn: parent
            width: parent.width - 40
            visible: guide.body === ChannelGuideModel.NoGuide
            spacing: 8
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "event_busy"
                size: 36
                color: Theme.hint
            }
            PlainText {
                width: parent.width
                text: qsTr("Este canal no tiene guía de programación.")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }

        ListView {
            id: list
            objectName: "programmes"
            anchors.fill: parent
            anchors.topMargin: 8
            visible: guide.body === ChannelGuideModel.Programmes
            clip: true
            model: guide
            focus: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: ProgrammeRow {
                width: list.width
                onToggled: (row) => guide.tap(row)
            }
        }
    }
}
