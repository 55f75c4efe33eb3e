import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Palimor.Ui

// A menu in the theme's colours, as wide as its longest entry needs (the style's 200 at least),
// within the window: no entry of a menu is cut while the window has room for it.
Menu {
    id: menu

    // The widest entry's own width, measured when the menu opens and when its entries change.
    property real widestEntry: 0
    function measureEntries() {
        let widest = 0
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        menu.widestEntry = widest
    }

    contentWidth: widestEntry
    width: Math.min(implicitWidth, T.Overlay.overlay ? T.Overlay.overlay.width - 16 : implicitWidth)
    onAboutToShow: measureEntries()
    onCountChanged: Qt.callLater(measureEntries)

    palette.window: Theme.card
    palette.windowText: Theme.text
    palette.base: Theme.card
    palette.text: Theme.text
    palette.highlight: Theme.menuCurrent
    palette.highlightedText: Theme.text
    // The current entry (by keys or under the pointer) and a pressed one.
    palette.light: Theme.menuCurrent
    palette.midlight: Theme.menuCurrent
    palette.mid: Theme.divider
}
