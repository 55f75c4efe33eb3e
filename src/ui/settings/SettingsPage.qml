import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Palimor.Ui

// The settings page: one scrolling column of groups. While it is shown the storage usage is
// measured every 3 seconds.
FocusScope {
    id: page

    property alias settings: settings
    property alias parental: parental
    property alias cache: cache
    property alias flick: flick
    property alias pinPrompt: pinPrompt
    property alias pinSetup: pinSetup
    property alias blockedCategories: blockedCategories

    // Down from the top bar, and the first arrow, land on the first row's control.
    TvFocus.start: playback.firstControl

    SettingsModel {
        id: settings
        services: EngineServices.services
        onMessage: (text) => notice.show(text)
    }
    ParentalModel {
        id: parental
        services: EngineServices.services
    }
    CacheModel {
        id: cache
        services: EngineServices.services
        active: page.visible
        onMessage: (text) => notice.show(text)
    }
    Component.onDestruction: {
        cache.active = false
        settings.dismiss()
    }

    TvScrollEdges {
        anchors.fill: parent
        Flickable {
            id: flick
            objectName: "settings"
            anchors.fill: parent
            contentHeight: groups.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: groups
                x: Math.max(20, (flick.width - 760) / 2)
                y: 24
                width: Math.min(760, flick.width - 40)
                spacing: 26

                PlaybackGroup { id: playback; width: groups.width; settings: settings }
                ParentalGroup {
                    width: groups.width
                    parental: parental
                    pinPrompt: pinPrompt
                    pinSetup: pinSetup
                    blockedCategories: blockedCategories
                }
                AppearanceGroup { width: groups.width; settings: settings }
                DataGroup { width: groups.width; settings: settings; cache: cache }
                CacheGroup { width: groups.width; cache: cache }
                AboutGroup { width: groups.width; settings: settings }
            }
        }
    }

    PinPrompt {
        id: pinPrompt
    }
    PinSetup {
        id: pinSetup
    }
    BlockedCategories {
        id: blockedCategories
    }
    Notice {
        id: notice
        parent: T.Overlay.overlay
    }
}
