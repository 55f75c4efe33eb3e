import QtQuick
import Palimor.Ui

// The tap target of most screens: a tap, a click or an activation key runs `tap`. A click does
// not move the focus.
TvFocusable {
    id: root

    radius: 12
    focusScale: 1.04

    TapHandler {
        onTapped: root.tap()
    }
}
