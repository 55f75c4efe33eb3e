import QtQuick
import Palimor.Ui

// A continue-watching card: the wide picture (a poster or logo of another shape fitted whole) with
// the time left and the progress, then the name and the episode or kind. A long press or a right click asks for its removal menu.
TvFocusable {
    id: card

    // The roles of the row's list.
    required property int index
    required property string name
    required property var item
    required property string poster
    required property bool posterFallback
    required property string initials
    property string label
    property string remaining
    property real progress: 0

    // `fromKeys`: asked with the Menu key, at the middle of the picture.
    signal menuRequested(real x, real y, bool fromKeys)
    // The picture of `source` could not be shown.
    signal pictureFailed(string source)

    width: 270
    height: 270 * 9 / 16 + 6 + 40
    radius: 10
    ringHeight: picture.height

    Accessible.role: Accessible.Button
    Accessible.name: name

    TvFocus.onMenuRequested: card.menuRequested(picture.width / 2, picture.height / 2, true)

    CardPicture {
        id: picture
        width: card.width
        height: card.width * 9 / 16
        radius: 10
        source: card.poster
        showsFallback: card.posterFallback
        fit: Image.PreserveAspectFit
        icon: "image"
        initials: card.initials
        onFailed: (source) => card.pictureFailed(source)

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height / 2
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 1.0; color: "#CC000000" }
            }
        }
        Rectangle {
            objectName: "timeLeft"
            visible: card.remaining !== ""
            x: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            width: left.implicitWidth + 12
            height: 20
            radius: 5
            color: MediaCardRules.badgeColor
            PlainText {
                id: left
                anchors.centerIn: parent
                text: card.remaining
                color: "white"
                font.pixelSize: 11
            }
        }
        Rectangle {
            objectName: "progress"
            visible: MediaCardRules.progressShown(card.progress)
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            height: MediaCardRules.barHeight
            width: parent.width * MediaCardRules.barFraction(card.progress)
            color: Theme.accent
        }
    }
    Column {
        y: picture.height + 6
        width: card.width
        PlainText {
            width: parent.width
            text: card.name
            TextRole.elides: true
            TextRole.fromData: true
            font.pixelSize: 13
            font.bold: true
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        PlainText {
            width: parent.width
            text: card.label
            color: Theme.hint
            font.pixelSize: 12
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    TapHandler {
        // Qt 6.4 still reports the release after a long press as a tap: a long press is never one.
        property bool held: false
        acceptedButtons: Qt.LeftButton
        onPressedChanged: if (pressed) held = false
        onTapped: if (!held) card.tap()
        onLongPressed: {
            held = true
            card.menuRequested(point.position.x, point.position.y, false)
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed) card.menuRequested(point.position.x, point.position.y, false)
    }
}
