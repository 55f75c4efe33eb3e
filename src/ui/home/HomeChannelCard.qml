import QtQuick
import Palimor.Ui

// A channel card of the live TV row: the whole logo in a box, and the channel's name.
TvFocusable {
    id: card

    required property UiServices services
    // The roles of the row's list.
    required property string name
    required property string logo
    required property var item

    width: 200
    height: 140
    radius: 10

    Accessible.role: Accessible.Button
    Accessible.name: name

    Rectangle {
        id: box
        width: card.width
        height: 112
        radius: 10
        color: Theme.card
        RemotePoster {
            anchors.fill: parent
            anchors.margins: 12
            color: "transparent"
            services: card.services
            url: card.logo
            fit: Image.PreserveAspectFit
            icon: "live_tv"
            label: MediaCardRules.initialsOf(card.name)
        }
    }
    PlainText {
        y: box.height + 6
        width: card.width
        text: card.name
        font.pixelSize: 12
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    TapHandler {
        onTapped: card.tap()
    }
}
