import QtQuick
import Palimor.Ui

// The picture layer behind the header of a title page and of the home page's hero: the hero
// colour, the picture (a poster standing in for a backdrop is blurred and dimmed) whose top and
// bottom edges melt into the hero colour, a scrim from the left under the text and a gradient from
// the top that melts into the page. It takes no input and draws nothing outside its box.
Item {
    id: root

    // The picture's address; empty for none.
    property string uri
    // True for a real backdrop, false for a poster or logo standing in for one.
    property bool wide: true
    // How far from the left the texts over the picture reach: the scrim under them dims any
    // picture enough for white text to read at 4.5:1, then fades out over `scrimFade`.
    property real textReach: 800
    property real scrimFade: 300

    clip: true
    enabled: false

    function tone(opacity) {
        const c = Theme.heroBase
        return Qt.rgba(c.r, c.g, c.b, opacity)
    }

    HeroBackdropModel {
        id: backdrop
        services: EngineServices.services
        uri: root.uri
        wide: root.wide
        boxWidth: root.width
        boxHeight: root.height
    }

    Rectangle {
        objectName: "heroFill"
        anchors.fill: parent
        color: Theme.heroBase
    }

    NetworkImage {
        id: picture
        objectName: "heroPicture"
        y: backdrop.pictureY
        width: root.width
        height: backdrop.pictureHeight
        clip: true
        visible: backdrop.source !== ""
        opacity: backdrop.blurred ? 1 : backdrop.pictureOpacity
        source: backdrop.source
        fillMode: Image.PreserveAspectCrop
    }

    // A stand-in is drawn only through its blur, made only for one: the effects' module and its
    // shaders cost nothing to a page that shows none.
    Loader {
        active: backdrop.blurred
        x: picture.x
        y: picture.y
        width: picture.width
        height: picture.height
        source: "HeroBlur.qml"
        onLoaded: {
            item.picture = picture
            item.sigma = Qt.binding(() => backdrop.blurSigma)
            item.shown = Qt.binding(() => backdrop.source !== "" && picture.ready)
            item.shade = Qt.binding(() => backdrop.pictureOpacity)
        }
    }

    // The picture's own edges fade into the hero colour, so no hard line crosses the page.
    Rectangle {
        objectName: "heroPictureEdges"
        visible: picture.visible
        x: picture.x
        y: picture.y - 1
        width: picture.width
        height: picture.height + 2
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.tone(1) }
            GradientStop { position: 0.18; color: root.tone(0) }
            GradientStop { position: 0.6; color: root.tone(0) }
            GradientStop { position: 1.0; color: root.tone(1) }
        }
    }

    Rectangle {
        id: scrim
        objectName: "heroSideShade"
        anchors.fill: parent
        readonly property real under: 0.66
        readonly property real w: Math.max(1, root.width)
        readonly property real reach: Math.min(1, root.textReach / w)
        readonly property real end: Math.min(1, (root.textReach + root.scrimFade) / w)
        // Where the window ends inside the fade, the scrim ends part-way down it.
        readonly property real atRight: root.width <= root.textReach ? under
                                        : Math.max(0, under * (1 - (root.width - root.textReach) / root.scrimFade))
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: root.tone(0.95) }
            GradientStop { position: 0.3 * scrim.reach; color: root.tone(0.8) }
            GradientStop { position: Math.min(scrim.reach, 0.999); color: root.tone(scrim.reach < 0.999 ? scrim.under : scrim.atRight) }
            GradientStop { position: Math.min(scrim.end, 0.9995); color: root.tone(scrim.end < 0.9995 ? 0 : scrim.atRight) }
            GradientStop { position: 1.0; color: root.tone(scrim.atRight) }
        }
    }

    Rectangle {
        objectName: "heroTopShade"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.tone(0.5) }
            GradientStop { position: 0.22; color: root.tone(0) }
            GradientStop { position: 0.5; color: root.tone(0) }
            GradientStop { position: 0.85; color: root.tone(0.8) }
            GradientStop { position: 1.0; color: Theme.background }
        }
    }
}
