import QtQuick
import Palimor.Ui

// A network picture in a dark box, with a fallback: the initials given as `label`, or else the
// icon. When there is no picture, or it fails, the film database's poster of `item` is asked for
// once and shown in its place.
Rectangle {
    id: root

    property string url
    property int fit: Image.PreserveAspectCrop
    property string icon: "image"
    property string label
    // The catalogue item (the grid's `item` role) whose film database poster stands in.
    property var item
    readonly property bool showsFallback: poster.showsFallback

    color: MediaCardRules.posterBoxColor
    clip: true

    RemotePosterModel {
        id: poster
        services: EngineServices.services
        url: root.url
        item: root.item
    }

    // One picture: a card whose item changes must not keep showing the previous item's poster.
    Image {
        id: picture
        anchors.fill: parent
        visible: !poster.showsFallback && status === Image.Ready
        source: poster.source
        asynchronous: true
        fillMode: root.fit
        sourceSize.width: Math.ceil(root.width)
        sourceSize.height: Math.ceil(root.height)
        onStatusChanged: if (status === Image.Error) poster.pictureFailed(source.toString())
    }

    PlainText {
        objectName: "fallbackLabel"
        anchors.fill: parent
        anchors.margins: MediaCardRules.fallbackMargin
        visible: poster.showsFallback && root.label !== ""
        text: visible ? root.label : ""
        TextRole.fromData: true
        color: MediaCardRules.fallbackColor
        font.pixelSize: MediaCardRules.fallbackPixelSize(false, root.width, root.height, root.label.length)
        font.bold: true
        maximumLineCount: 1
        elide: Text.ElideNone
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    Icon {
        objectName: "fallbackIcon"
        anchors.centerIn: parent
        visible: poster.showsFallback && root.label === ""
        name: root.icon
        size: MediaCardRules.fallbackPixelSize(true, root.width, root.height, 0)
        color: MediaCardRules.fallbackColor
    }
}
