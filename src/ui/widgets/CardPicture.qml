import QtQuick
import Palimor.Ui

// The picture of a card in a dark box, as its list's model gives it: the image source to draw, or
// the fallback, the initials as `initials` or else the icon. It reports a picture that fails to
// its list's model, which then gives the fallback or a stand-in.
Rectangle {
    id: root

    property string source
    property bool showsFallback: source === ""
    property int fit: Image.PreserveAspectCrop
    property string icon: "image"
    property string initials
    // The fallback's colour: light over the dark box; a card that shows its picture on a box of
    // the theme's own colour gives one that reads on it.
    property color fallbackColor: MediaCardRules.fallbackColor

    // The picture of `source` could not be shown.
    signal failed(string source)

    color: MediaCardRules.posterBoxColor
    clip: true

    // One picture: a card whose item changes must not keep showing the previous item's poster.
    Image {
        anchors.fill: parent
        visible: !root.showsFallback && status === Image.Ready
        source: root.source
        asynchronous: true
        fillMode: root.fit
        sourceSize.width: Math.ceil(root.width)
        sourceSize.height: Math.ceil(root.height)
        onStatusChanged: if (status === Image.Error) root.failed(source.toString())
    }
    Text {
        objectName: "fallback"
        readonly property bool icon: root.initials === ""
        anchors.fill: parent
        anchors.margins: MediaCardRules.fallbackMargin
        visible: root.showsFallback
        text: visible ? (icon ? root.icon : root.initials) : ""
        textFormat: Text.PlainText
        color: root.fallbackColor
        font.family: icon ? Icons.family : Qt.application.font.family
        font.pixelSize: MediaCardRules.fallbackPixelSize(icon, root.width, root.height, root.initials.length)
        font.bold: !icon
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
