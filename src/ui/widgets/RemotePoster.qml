import QtQuick
import Palimor.Ui

// A network picture in a dark box, with a fallback: the initials given as `label`, or else the
// icon. When there is no picture, or it fails, the film database's poster of `item` is asked for
// once and shown in its place.
Rectangle {
    id: root

    property UiServices services
    property string url
    property int fit: Image.PreserveAspectCrop
    property string icon: "image"
    property string label
    // The catalogue item (the grid's `item` role) whose film database poster stands in.
    property var item
    readonly property bool showsFallback: poster.showsFallback

    color: "#1B1E24"
    clip: true

    RemotePosterModel {
        id: poster
        services: root.services
        url: root.url
        item: root.item
    }

    NetworkImage {
        id: picture
        anchors.fill: parent
        visible: !poster.showsFallback
        source: poster.source
        fillMode: root.fit
        onFailed: (source) => poster.pictureFailed(source)
    }

    PlainText {
        objectName: "fallbackLabel"
        anchors.fill: parent
        anchors.margins: 8
        visible: poster.showsFallback && root.label !== ""
        text: root.label
        color: "#8CFFFFFF"
        font.pixelSize: Math.max(10, Math.min(root.height * 0.4, 34))
        font.bold: true
        fontSizeMode: Text.Fit
        minimumPixelSize: 8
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
        size: Math.max(16, Math.min(root.width, root.height) * 0.4)
        color: "#8CFFFFFF"
    }
}
