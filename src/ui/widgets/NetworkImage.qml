import QtQuick
import Palimor.Ui

// A picture from the artwork loader by its image source (the view models make the sources). Two
// images take turns, so the picture on screen stays until the next one is ready; a source that
// fails shows nothing and is reported.
Item {
    id: root

    property string source
    property int fillMode: Image.PreserveAspectCrop
    // A picture is on screen.
    readonly property bool ready: (first.visible && first.status === Image.Ready)
                                  || (second.visible && second.status === Image.Ready)

    signal failed(string source)

    function sourceOf(image) {
        return image.source.toString()
    }
    function shown() {
        return first.visible ? first : (second.visible ? second : null)
    }
    function clear() {
        first.visible = false
        second.visible = false
        first.source = ""
        second.source = ""
    }
    function load() {
        if (root.source === "") {
            clear()
            return
        }
        const current = shown()
        if (current && sourceOf(current) === root.source)
            return
        const spare = current === first ? second : first
        spare.source = root.source
        settle(spare)
    }
    function settle(image) {
        if (sourceOf(image) !== root.source || image.visible)
            return
        if (image.status === Image.Ready) {
            const other = image === first ? second : first
            image.visible = true
            other.visible = false
            other.source = ""
        } else if (image.status === Image.Error) {
            clear()
            root.failed(root.source)
        }
    }

    onSourceChanged: load()
    Component.onCompleted: load()

    Image {
        id: first
        objectName: "firstPicture"
        anchors.fill: parent
        visible: false
        asynchronous: true
        smooth: true
        fillMode: root.fillMode
        sourceSize.width: Math.ceil(root.width)
        sourceSize.height: Math.ceil(root.height)
        onStatusChanged: root.settle(first)
    }
    Image {
        id: second
        objectName: "secondPicture"
        anchors.fill: parent
        visible: false
        asynchronous: true
        smooth: true
        fillMode: root.fillMode
        sourceSize.width: Math.ceil(root.width)
        sourceSize.height: Math.ceil(root.height)
        onStatusChanged: root.settle(second)
    }
}
