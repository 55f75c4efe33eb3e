import QtQuick
import Palimor.Ui

// The picture layer behind the header of a title page and of the home page's hero: the hero
// colour, the picture (a poster standing in for a backdrop is blurred and dimmed), a gradient from
// the left for the text and one from the top that melts into the page. It takes no input and
// draws nothing outside its box.
Item {
    id: root

    // The picture's address; empty for none.
    property string uri
    // True for a real backdrop, false for a poster or logo standing in for one.
    property bool wide: true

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

    Rectangle {
        objectName: "heroSideShade"
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: root.tone(0.95) }
            GradientStop { position: 0.35; color: root.tone(0.65) }
            GradientStop { position: 0.72; color: root.tone(0) }
            GradientStop { position: 1.0; color: root.tone(0) }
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
