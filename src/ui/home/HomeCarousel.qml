pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// The carousel of new titles: one hero a page, turning by itself on a steady beat while the focus
// is elsewhere; from its outer buttons the arrow keys turn the pages and keep the focus on the same
// button of the next slide.
FocusScope {
    id: carousel
    objectName: "hero"

    required property HomeModel home
    required property var slides
    property int advanceMs: 8000

    property int page: 0
    // "play" or "info" after an arrow key turned the page, until the turn has settled.
    property string pendingFocus: ""
    // The slides are moving: their buttons are on their way in or out.
    readonly property bool turning: turn.running
    readonly property bool focusInside: pagesGroup.activeFocus
    readonly property Item currentHero: heroes.count > page ? heroes.itemAt(page) : null

    height: 480
    activeFocusOnTab: false

    function turnTo(index, ms, curve) {
        turn.stop()
        turn.duration = ms
        turn.easing.type = curve
        turn.to = index * pages.width
        turn.start()
    }

    NumberAnimation {
        id: turn
        target: pages
        property: "contentX"
    }

    Timer {
        objectName: "heroTimer"
        interval: carousel.advanceMs
        repeat: true
        running: true
        onTriggered: {
            const next = carousel.home.nextSlide(carousel.page, carousel.slides.length, carousel.focusInside,
                                                 carousel.pendingFocus !== "", carousel.visible, pages.width > 0)
            if (next >= 0)
                carousel.turnTo(next, 500, Easing.InOutQuad)
        }
    }

    Timer {
        id: settlePending
        interval: 400
        onTriggered: carousel.pendingFocus = ""
    }

    FocusScope {
        id: pagesGroup
        anchors.fill: parent
        activeFocusOnTab: false
        focus: true

        Flickable {
            id: pages
            anchors.fill: parent
            contentWidth: width * carousel.slides.length
            contentHeight: height
            // Turned by the carousel only, so that revealing a focused button never scrolls it.
            interactive: false
            clip: true
            // The page nearest to the middle, also while turning.
            onContentXChanged: {
                const index = width > 0 ? Math.round(contentX / width) : 0
                if (index !== carousel.page) {
                    carousel.page = Math.max(0, Math.min(index, carousel.slides.length - 1))
                    if (carousel.pendingFocus !== "") {
                        const wanted = carousel.pendingFocus
                        Qt.callLater(() => {
                            const hero = carousel.currentHero
                            const button = hero ? (wanted === "info" ? hero.infoButton : hero.playButton) : null
                            // Only while the focus is still on the carousel: a key that took it
                            // elsewhere during the turn keeps it there.
                            if (carousel.visible && carousel.focusInside && button && button.activeFocusOnTab)
                                button.forceActiveFocus(Qt.OtherFocusReason)
                        })
                        settlePending.restart()
                    }
                }
            }
            onWidthChanged: contentX = carousel.page * width

            Row {
                Repeater {
                    id: heroes
                    model: carousel.slides
                    delegate: HomeHero {
                        required property var modelData
                        required property int index
                        width: pages.width
                        height: pages.height
                        slide: modelData
                        current: index === carousel.page
                        onOpen: (item) => carousel.home.open(item)
                    }
                }
            }
        }

        Keys.onPressed: (event) => {
            const hero = carousel.currentHero
            if (!hero)
                return
            const next = carousel.home.slideForKey(event.key, carousel.page, carousel.slides.length,
                                                   hero.playButton.activeFocus, hero.infoButton.activeFocus)
            if (next < 0)
                return
            carousel.pendingFocus = event.key === Qt.Key_Right ? "info" : "play"
            carousel.turnTo(next, 380, Easing.OutCubic)
            event.accepted = true
        }
    }

    Row {
        objectName: "heroDots"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        spacing: 8
        visible: carousel.slides.length > 1
        Repeater {
            model: carousel.slides.length
            delegate: Rectangle {
                required property int index
                width: index === carousel.page ? 22 : 8
                height: 8
                radius: 4
                color: "white"
                opacity: index === carousel.page ? 0.95 : 0.4
                Behavior on width { NumberAnimation { duration: 200 } }
            }
        }
    }
}
