import QtQuick
import Palimor.Ui

// One episode: its picture with the play symbol, watched check and progress bar; number and
// title (with "CONTINUAR" on the resume row), duration and time left, plot; and its download
// button. A tap plays it; a long press or a secondary click opens its menu.
TvFocusable {
    id: row

    required property int index
    required property string key
    required property string title
    required property bool resume
    required property string info
    required property string plot
    required property string picture
    required property bool watched
    required property bool bar
    required property double barProgress
    required property DownloadButtonModel download

    signal play(int row)
    signal menuAsked(int row, Item item, real x, real y, bool fromKeys)

    objectName: "episode" + index
    radius: 12
    focusScale: 1.02
    implicitHeight: Math.max(thumb.height, text.implicitHeight) + 20
    onTap: row.play(row.index)
    TvFocus.onMenuRequested: row.menuAsked(row.index, row, row.width / 2, row.height / 2, true)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: row.resume ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : "transparent"
    }

    RemotePoster {
        id: thumb
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 200
        height: 112.5
        radius: 10
        url: row.picture
        icon: "videocam"
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            color: Qt.rgba(0, 0, 0, 0.55)
            Icon { anchors.centerIn: parent; name: "play_arrow"; size: 26; color: "white" }
        }
        Rectangle {
            objectName: "watched"
            visible: row.watched
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
            width: 24
            height: 24
            radius: 12
            color: Theme.accent
            Icon { anchors.centerIn: parent; name: "check"; size: 16; color: "white" }
        }
        Rectangle {
            objectName: "bar"
            visible: row.bar
            anchors.bottom: parent.bottom
            width: parent.width * Math.max(0, Math.min(1, row.barProgress))
            height: 4
            color: Theme.accent
        }
    }

    Column {
        id: text
        anchors.left: thumb.right
        anchors.leftMargin: 16
        anchors.right: downloadButton.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Row {
            width: parent.width
            spacing: 8
            PlainText {
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                text: row.title
                TextRole.elides: true
                TextRole.fromData: true
                font.pixelSize: 16
                font.bold: true
                maximumLineCount: 1
            }
            Rectangle {
                id: badge
                visible: row.resume
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 12
                height: 20
                radius: 4
                color: Theme.accentFill
                PlainText {
                    id: badgeText
                    anchors.centerIn: parent
                    text: qsTr("CONTINUAR")
                    color: Theme.onAccent
                    font.pixelSize: 10
                    font.bold: true
                }
            }
        }
        PlainText {
            visible: text !== ""
            text: row.info
            color: Theme.hint
            font.pixelSize: 13
        }
        PlainText {
            width: parent.width
            visible: text !== ""
            text: row.plot
            TextRole.elides: true
            TextRole.fromData: true
            color: Theme.textDim
            font.pixelSize: 13
            wrapMode: Text.WordWrap
            maximumLineCount: 6
        }
    }

    DownloadButton {
        id: downloadButton
        objectName: "downloadEpisode"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        size: 34
        model: row.download
    }

    TapHandler {
        onTapped: row.play(row.index)
        onLongPressed: row.menuAsked(row.index, row, point.position.x, point.position.y, false)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => row.menuAsked(row.index, row, eventPoint.position.x, eventPoint.position.y, false)
    }
}
