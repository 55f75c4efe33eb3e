import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui
import Palimor.Player

// The full-screen player, pushed over the shell for every playback: the video with its subtitle
// line, the spinner, the failure panel, the signal-health overlay, the controls, the next-episode
// card and the flash texts. What it shows and does is the model's; the page lays it out and
// routes input.
FocusScope {
    id: page
    objectName: "player"

    property PlayerPageModel model: null
    property alias controls: controls
    property alias settingsSheet: sheet

    // Shown: the page takes the keys, its play button the focus, and playback starts.
    function open() {
        page.forceActiveFocus(Qt.OtherFocusReason)
        controls.playButton.forceActiveFocus(Qt.OtherFocusReason)
        page.model.start(page.Window.window)
    }

    // The play button leaves while the failure panel shows: the panel's button takes the focus,
    // and hands it back to the play button when the stream plays after all.
    // (Once the buttons have followed the change.)
    readonly property bool failureShown: page.model.failed && !page.model.pipActive
    onFailureShownChanged: Qt.callLater(page.placeFocus)
    function placeFocus() {
        const focused = page.Window.activeFocusItem
        const lost = !focused || focused === page || (!focused.visible && FocusNavigator.isInside(focused, page))
        if (page.failureShown && lost)
            failure.detailsButton.forceActiveFocus(Qt.OtherFocusReason)
        else if (!page.failureShown && focused && FocusNavigator.isInside(focused, failure))
            controls.playButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    StackView.onActivating: open()
    StackView.onRemoved: page.model.close()
    // Leaving, the page below puts its focus on the item played last (the channel zapped to).
    StackView.onDeactivating: {
        const view = page.StackView.view
        const below = view ? view.get(page.StackView.index - 1) : null
        if (below && typeof below.showPlayed === "function")
            below.showPlayed(page.model.itemId)
    }
    Component.onDestruction: if (page.model) page.model.close()

    Keys.onPressed: (event) => {
        if (page.model.handleKey(event.key)) {
            event.accepted = true
            return
        }
        // Passed on: Space presses the focused control, hidden or not.
        if (event.key === Qt.Key_Space && !page.model.controlsShown) {
            const focused = page.Window.activeFocusItem
            if (focused && FocusNavigator.isInside(focused, controls))
                event.accepted = FocusNavigator.activate(focused)
        }
    }

    Connections {
        target: page.model
        function onMessage(text) { notice.show(text) }
        function onFocusPlayRequested() {
            Qt.callLater(() => {
                const play = controls.playButton
                if (play.visible && play.enabled)
                    play.forceActiveFocus(Qt.OtherFocusReason)
            })
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    VideoView {
        id: video
        objectName: "video"
        anchors.fill: parent
        player: page.model ? page.model.engine : null
        smooth: false
    }
    Rectangle {
        visible: page.model.subtitleText !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(subtitleLine.implicitWidth, page.width - 32) + 16
        height: subtitleLine.height + 8
        color: "#AA000000"
        PlainText {
            id: subtitleLine
            anchors.centerIn: parent
            width: Math.min(implicitWidth, page.width - 32)
            text: page.model.subtitleText
            color: "white"
            font.pixelSize: 32
            font.weight: Font.Normal
            lineHeight: 1.4
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // A tap outside the buttons hides the controls, or shows them.
    MouseArea {
        anchors.fill: parent
        onClicked: page.model.tapPage()
    }

    Spinner {
        anchors.centerIn: parent
        width: 56
        height: 56
        running: page.model.busy
        visible: running
        // Over the picture.
        color: "white"
    }
    FailurePanel {
        id: failure
        objectName: "failure"
        anchors.centerIn: parent
        visible: page.model.failed && !page.model.pipActive
        model: page.model
    }
    PlayerControls {
        id: controls
        objectName: "controls"
        anchors.fill: parent
        model: page.model
        visible: !page.model.pipActive
        opacity: page.model.controlsShown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 200 }
        }
        onBackRequested: page.StackView.view.pop()
        onSettingsRequested: sheet.open()
        onGuideRequested: page.showGuide()
    }
    // Over the controls' shade, below their top row.
    HealthOverlay {
        objectName: "health"
        x: 16
        y: 70
        visible: page.model.healthVisible && !page.model.pipActive
        model: page.model
    }
    NextEpisodeCard {
        objectName: "nextEpisode"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.model.controlsShown ? 110 : 24
        visible: page.model.nextVisible && !page.model.pipActive
        model: page.model
    }
    // Above the transport buttons in the middle, never over them.
    Rectangle {
        objectName: "flash"
        visible: page.model.flashText !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.verticalCenter
        anchors.bottomMargin: 56
        width: flash.implicitWidth + 36
        height: flash.implicitHeight + 20
        radius: 14
        color: "#99000000"
        PlainText {
            id: flash
            anchors.centerIn: parent
            text: page.model.flashText
            color: "white"
            font.pixelSize: 26
            font.bold: true
        }
    }

    PlayerSettingsSheet {
        id: sheet
        model: page.model
    }
    // Above the controls' bottom rows while they show.
    Notice {
        id: notice
        bottomGap: page.model.controlsShown ? 132 : 32
    }

    // The coming programmes of the live channel.
    function showGuide() {
        EpgViews.showChannelGuide(page, page.model.guidePlaylistId, page.model.guideStreamId,
                                  page.model.title)
    }
}
