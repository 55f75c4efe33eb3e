import QtQuick
import Palimor.Ui

// A control that takes focus from the keyboard or a remote: it grows a little and shows two rings
// while focused, comes to the middle of the lists around it, and taps on the activation keys
// (TvFocus). Without `tappable` it does not take focus itself; controls inside it still do.
Item {
    id: root

    signal tap()

    property bool tappable: true
    // Off: the activation keys pass on to the items around it (the focus stays).
    property bool activationKeys: true
    property real radius: 12
    property real focusScale: 1.04
    property bool autofocus: false
    // The rings' height from the top: a card rings its picture only, so they never cover its
    // caption.
    property real ringHeight: height
    readonly property bool focused: activeFocus && FocusNavigator.highlight

    activeFocusOnTab: tappable && enabled
    scale: focused ? focusScale : 1
    z: focused ? 1 : 0

    Behavior on scale {
        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
    }

    TvFocus.activationKeys: root.tappable && root.activationKeys
    TvFocus.onActivated: root.tap()

    onActiveFocusChanged: if (activeFocus) FocusNavigator.reveal(root)

    FocusRings {
        width: root.width
        height: root.ringHeight
        radius: root.radius
        shown: root.focused
    }

    // A little after it appears, so the page around it has settled.
    onAutofocusChanged: if (autofocus) FocusNavigator.focusSoon(root, 120)
    Component.onCompleted: if (autofocus) FocusNavigator.focusSoon(root, 120)
}
