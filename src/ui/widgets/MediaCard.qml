import QtQuick
import Palimor.Ui

// The poster card of one item: poster with year, marks and progress, then the name and the extra
// lines. A channel with a programme on air shows it in place of the extra lines and the
// programme's bar in place of the progress bar.
//
// A grid holds hundreds of these, so a card is only what it draws: everything it shows comes from
// its grid's model (the picture to draw, the fallback's text, the programme on air, the extra
// lines), and its grid gives the one focus ring, the taps and the activation keys.
Item {
    id: root

    property string itemId
    property string name
    property int kind: 0
    property string year
    property real progress: 0
    property bool watched: false
    property bool favourite: false
    // The image source to draw, and whether the fallback shows in its place.
    property string poster
    property bool posterFallback: poster === ""
    property string initials
    property string fallbackIcon: "image"
    // The extra lines, one a line.
    property string subtitleLines
    property bool onAir: false
    property string programme
    property real programmeProgress: 0

    // Room left free on either side, within the card's width: a grid's cards fill their cells.
    property real inset: 0
    readonly property real cardWidth: width - 2 * inset

    // A grid of mixed kinds gives every card the same poster box; the item's own shape is kept
    // inside it.
    property real boxHeight: -1
    readonly property real ownPosterHeight: MediaCardRules.posterHeight(kind, cardWidth)
    readonly property real posterHeight: boxHeight >= 0 ? boxHeight : ownPosterHeight
    readonly property bool showsProgress: !onAir && progress > 0.01

    // The picture of `source` could not be shown.
    signal pictureFailed(string source)

    height: nameLine.y + nameLine.height + (onAir ? programmeLine.height : subtitles.height)
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: name

    Rectangle {
        id: posterBox
        objectName: "posterBox"
        x: root.inset
        width: root.cardWidth
        height: root.posterHeight
        radius: 10
        color: "#1B1E24"
        clip: true
        opacity: root.watched ? 0.62 : 1
        // Films and series cover their box; channel logos, and posters in a box of another
        // shape, are fitted into it.
        readonly property int fit: MediaCardRules.coversBox(root.kind) && Math.abs(root.posterHeight - root.ownPosterHeight) < 1
                                   ? Image.PreserveAspectCrop : Image.PreserveAspectFit

        // One picture: a card whose item changes must not keep showing the previous item's poster.
        Image {
            anchors.fill: parent
            visible: !root.posterFallback && status === Image.Ready
            source: root.poster
            asynchronous: true
            fillMode: posterBox.fit
            sourceSize.width: Math.ceil(width)
            sourceSize.height: Math.ceil(height)
            onStatusChanged: if (status === Image.Error) root.pictureFailed(source.toString())
        }
        // The initials, or without any the kind's icon.
        Text {
            objectName: "fallback"
            readonly property bool icon: root.initials === ""
            anchors.fill: parent
            anchors.margins: 8
            visible: root.posterFallback
            text: visible ? (icon ? root.fallbackIcon : root.initials) : ""
            textFormat: Text.PlainText
            color: "#8CFFFFFF"
            font.family: icon ? Icons.family : Qt.application.font.family
            // Sized by hand: fitting the text by measure lays it out again and again, on every card.
            font.pixelSize: icon ? Math.max(16, Math.min(root.cardWidth, posterBox.height) * 0.4)
                                 : Math.max(8, Math.min(posterBox.height * 0.4, 34,
                                                        (root.cardWidth - 16) * 1.4 / Math.max(1, root.initials.length)))
            font.bold: !icon
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        // The watched fraction from the left edge; for a programme on air, over a dark track,
        // the elapsed part from the middle outwards.
        Rectangle {
            objectName: "guideBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 3
            visible: root.onAir
            color: "#8C000000"
        }
        Rectangle {
            objectName: "progressBar"
            readonly property real value: Math.min(1, Math.max(0, root.onAir ? root.programmeProgress : root.progress))
            x: root.onAir ? (parent.width - width) / 2 : 0
            anchors.bottom: parent.bottom
            height: 3
            width: parent.width * value
            visible: root.onAir || root.showsProgress
            color: Theme.accent
        }
        YearBadge {
            id: badge
            x: 6
            y: 6
            year: root.year
        }
        Icon {
            x: badge.visible ? badge.x + badge.width + 4 : 6
            y: 6
            visible: root.favourite
            name: "favorite"
            size: 16
            color: "white"
        }
        Rectangle {
            objectName: "seenMark"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 6
            width: 22
            height: 22
            radius: 11
            visible: root.watched
            color: Theme.accent
            Icon { anchors.centerIn: parent; name: "check"; size: 16; color: "white" }
        }
    }
    PlainText {
        id: nameLine
        objectName: "nameLine"
        x: root.inset
        y: root.posterHeight + 7
        width: root.cardWidth
        text: root.name
        font.pixelSize: 12
        // Lines 1.45 times the text size, as the grid's row height counts them.
        lineHeightMode: Text.FixedHeight
        lineHeight: 1.45 * 12
        maximumLineCount: 2
        wrapMode: Text.Wrap
        height: 2 * 1.45 * 12
    }
    PlainText {
        id: programmeLine
        objectName: "programmeLine"
        x: root.inset
        y: nameLine.y + nameLine.height
        visible: root.onAir
        width: root.cardWidth
        text: visible ? root.programme : ""
        color: Theme.accent
        font.pixelSize: 10
        lineHeightMode: Text.FixedHeight
        lineHeight: 1.45 * 10
        maximumLineCount: 1
    }
    PlainText {
        id: subtitles
        objectName: "subtitleLines"
        x: root.inset
        y: nameLine.y + nameLine.height
        visible: !root.onAir && root.subtitleLines !== ""
        width: root.cardWidth
        height: visible ? implicitHeight : 0
        text: visible ? root.subtitleLines : ""
        color: Theme.accent
        font.pixelSize: 10
        lineHeightMode: Text.FixedHeight
        lineHeight: 1.45 * 10
    }
}
