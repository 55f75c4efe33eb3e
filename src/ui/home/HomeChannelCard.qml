import QtQuick
import Palimor.Ui

// A channel card of the live TV row: the whole logo in a box, and the channel's name.
TvFocusable {
    id: card

    // The roles of the row's list.
    required property string name
    required property var item
    required property string poster
    required property bool posterFallback
    required property string initials

    // The picture of `source` could not be shown.
    signal pictureFailed(string source)

    width: 200
    height: 140
    radius: 10
    ringHeight: box.height

    Accessible.role: Accessible.Button
    Accessible.name: name

    Rectangle {
        id: box
        width: card.width
        height: 112
        radius: 10
        color: Theme.card
        CardPicture {
            anchors.fill: parent
            anchors.margins: 12
            color: "transparent"
            fallbackColor: Theme.hint
            source: card.poster
            showsFallback: card.posterFallback
            fit: Image.PreserveAspectFit
            icon: "live_tv"
            initials: card.initials
            onFailed: (source) => card.pictureFailed(source)
        }
    }
    PlainText {
        y: box.height + 6
        width: card.width
        text: card.name
        TextRole.elides: true
        TextRole.fromData: true
        font.pixelSize: 12
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    TapHandler {
        onTapped: card.tap()
    }
}
