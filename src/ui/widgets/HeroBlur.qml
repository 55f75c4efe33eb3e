import QtQuick
import Qt5Compat.GraphicalEffects

// The blurred picture of a hero backdrop's stand-in, over the picture's box: the picture itself
// is drawn only through it.
Item {
    id: blur

    property Item picture: null
    property real sigma: 0
    property bool shown: false
    property real shade: 1

    ShaderEffectSource {
        id: pictureTexture
        objectName: "heroTexture"
        anchors.fill: parent
        visible: false
        sourceItem: blur.picture
        hideSource: true
        // Taken at an eighth of its size, so the blur leaves the stand-in's colours and none of
        // the words printed on it.
        textureSize.width: Math.max(1, Math.ceil(width / 8))
        textureSize.height: Math.max(1, Math.ceil(height / 8))
        smooth: true
    }

    GaussianBlur {
        objectName: "heroBlur"
        anchors.fill: parent
        visible: blur.shown
        opacity: blur.shade
        source: pictureTexture
        deviation: blur.sigma
        radius: 3 * deviation
        samples: 2 * radius + 1
        // The picture is still: blurred once, not every frame.
        cached: true
    }
}
