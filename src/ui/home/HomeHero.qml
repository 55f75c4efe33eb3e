import QtQuick
import Palimor.Ui

// One slide of the carousel: the backdrop and, at the bottom left, the label, the name, the line
// of year, genres and rating, the plot and the two buttons. Both buttons and a tap anywhere open
// the item as its card does.
Item {
    id: hero

    required property var slide
    // The slide shown: its buttons carry the names the focus tests and the carousel look for.
    property bool current: false
    property alias playButton: play
    property alias infoButton: info

    signal open(var item)

    // A tap anywhere on the slide opens it; the buttons' own taps are theirs. The slide itself
    // takes no focus: its buttons do.
    TapHandler {
        onTapped: (point) => {
            for (const button of [play, info]) {
                if (button.contains(hero.mapToItem(button, point.position)))
                    return
            }
            hero.open(hero.slide.item)
        }
    }

    HomeHeroModel {
        id: details
        services: EngineServices.services
        item: hero.slide.item
    }

    HeroBackdrop {
        anchors.fill: parent
        uri: details.backdrop
        wide: details.wide
    }

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 28
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 44
        spacing: 10

        PlainText {
            text: hero.slide.label
            color: "white"
            font.pixelSize: 13
            font.bold: true
            font.letterSpacing: 1.2
            font.capitalization: Font.AllUppercase
        }
        PlainText {
            width: Math.min(parent.width, 760)
            text: hero.slide.name
            TextRole.elides: true
            TextRole.fromData: true
            color: "white"
            font.pixelSize: 38
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        PlainText {
            objectName: hero.current ? "heroMeta" : ""
            visible: details.meta !== ""
            text: details.meta
            TextRole.fromData: true
            color: "white"
            opacity: 0.9
            font.pixelSize: 14
        }
        PlainText {
            objectName: hero.current ? "heroPlot" : ""
            visible: details.plot !== ""
            width: Math.min(parent.width, 560)
            text: details.plot
            TextRole.elides: true
            TextRole.fromData: true
            color: "white"
            opacity: 0.85
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Item { width: 1; height: 4 }
        Row {
            spacing: 12
            HeroButton {
                id: play
                objectName: hero.current ? "heroPlay" : ""
                text: details.playText
                icon: "play_arrow"
                primary: true
                // The buttons of the slides out of view take no focus: Tab passes them by. (Disabled,
                // a button that loses its slide gives up the focus to the carousel, which hands it on.)
                enabled: hero.current
                onTap: hero.open(hero.slide.item)
            }
            HeroButton {
                id: info
                objectName: hero.current ? "heroInfo" : ""
                text: qsTr("Más información")
                icon: "info_outline"
                enabled: hero.current
                onTap: hero.open(hero.slide.item)
            }
        }
    }
}
