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

    // The picture of `source` could not be shown.
    signal pictureFailed(string source)

    height: nameLine.y + nameLine.height + extraLines.height
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: year !== "" ? qsTr("Año") + " " + year : ""

    Rectangle {
        id: posterBox
        objectName: "posterBox"
        x: root.inset
        width: root.cardWidth
        height: root.posterHeight
        radius: 10
        color: MediaCardRules.posterBoxColor
        // Only a picture that covers its box reaches past it: a clip of its own per card splits
        // the grid's drawing into a batch for every card.
        clip: fit === Image.PreserveAspectCrop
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
        // The fallback, the bars, the year, the heart and the seen mark.
        CardMarks {
            id: marks
            objectName: "marks"
            anchors.fill: parent
            year: root.year
            favourite: root.favourite
            watched: root.watched
            progress: root.progress
            onAir: root.onAir
            programmeProgress: root.programmeProgress
            fallback: root.posterFallback
            initials: root.initials
            fallbackIcon: root.fallbackIcon
            iconFamily: Icons.family
            accent: Theme.accent
        }
    }
    PlainText {
        id: nameLine
        objectName: "nameLine"
        x: root.inset
        y: root.posterHeight + MediaCardRules.nameTop
        width: root.cardWidth
        text: root.name
        TextRole.elides: true
        TextRole.fromData: true
        font.pixelSize: MediaCardRules.namePixelSize
        // Lines of a fixed height, as the grid's row height counts them.
        lineHeightMode: Text.FixedHeight
        lineHeight: MediaCardRules.nameLineHeight
        maximumLineCount: MediaCardRules.nameLines
        wrapMode: Text.Wrap
        height: MediaCardRules.nameLines * MediaCardRules.nameLineHeight
    }
    // The programme on air, one line; else the extra lines.
    PlainText {
        id: extraLines
        objectName: "extraLines"
        x: root.inset
        y: nameLine.y + nameLine.height
        visible: text !== ""
        width: root.cardWidth
        // Counted from the text, not from its layout: an elided text's layout follows its height.
        readonly property int shownLines: text === "" ? 0 : root.onAir ? 1 : text.split("\n").length
        height: shownLines * MediaCardRules.extraLineHeight
        text: root.onAir ? root.programme : root.subtitleLines
        TextRole.elides: true
        TextRole.fromData: true
        color: Theme.accentText
        font.pixelSize: MediaCardRules.extraPixelSize
        lineHeightMode: Text.FixedHeight
        lineHeight: MediaCardRules.extraLineHeight
        maximumLineCount: root.onAir ? 1 : 100
    }
}
