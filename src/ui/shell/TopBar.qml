import QtQuick
import Palimor.Ui

// The top bar: leading item, tabs, library menu and downloads, the search, refresh, playlists and
// settings; below it, on narrow windows, the search row.
Rectangle {
    id: bar

    required property ShellModel shell
    // The categories column is shown (the sidebar button is highlighted then).
    property bool columnShown: false
    property bool searchRowOpen: false
    readonly property real rowWidth: width - 40
    readonly property bool compact: shell.isCompact(rowWidth)
    readonly property bool narrow: shell.isNarrow(rowWidth)
    readonly property bool showSearchRow: shell.catalogSection && narrow && searchRowOpen
    property alias tabRow: tabRow
    // The width of the marks at the ends of the tab row that say more tabs follow.
    readonly property real tabFade: 28
    property alias tabs: tabsRepeater

    signal toggleColumn()
    signal toggleSearchRow()
    signal goSystem(int section)

    color: Theme.panel

    // The tab of the section shown stays whole when the tab row scrolls, the row moving as little
    // as it must: after a change of section from where the row is, and whenever the row or its
    // tabs change size (the window is resized, the labels arrive or shorten) from the row's start,
    // so that a scroll made at a narrower width does not stay to cut the first tabs.
    function revealSelectedTab(fromStart) {
        const tab = bar.tabFor(bar.shell.section)
        if (!tab)
            return
        const left = tab.mapToItem(tabsLine, 0, 0).x
        const right = left + tab.width
        const end = Math.max(0, tabRow.contentWidth - tabRow.width)
        // Clear of the marks that say more tabs follow, on the sides where some do.
        const fade = bar.tabFade
        let x = fromStart ? 0 : tabRow.contentX
        if (right > x + tabRow.width - (x < end - 0.5 ? fade : 0))
            x = right - tabRow.width + (right < tabRow.contentWidth - 0.5 ? fade : 0)
        if (left < x + (x > 0.5 ? fade : 0))
            x = left - (left > 0.5 ? fade : 0)
        tabRow.contentX = Math.min(Math.max(x, 0), end)
    }
    Connections {
        target: bar.shell
        function onSectionChanged() {
            Qt.callLater(bar.revealSelectedTab, false)
        }
    }
    implicitHeight: mainRow.height + (showSearchRow ? searchRow.height : 0) + 1

    // Where the bar stands for a section: its tab, or for the playlists and the settings their
    // buttons; null for none.
    function entryFor(section) {
        if (section === Section.Playlists)
            return playlistsButton
        if (section === Section.Settings)
            return settingsButton
        return bar.tabFor(section)
    }

    // The tab of a section, or null.
    function tabFor(section) {
        switch (bar.shell.tabOf(section)) {
        case ShellModel.SectionTab:
            for (let i = 0; i < tabsRepeater.count; ++i) {
                const tab = tabsRepeater.itemAt(i)
                if (tab && tab.section === section)
                    return tab
            }
            return null
        case ShellModel.LibraryMenuTab:
            return libraryTab
        case ShellModel.DownloadsTab:
            return downloadsTab
        default:
            return null
        }
    }

    Item {
        id: mainRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        height: 62

        Item {
            id: leading
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: bar.compact ? 36 : brand.width
            height: 40

            RoundIconButton {
                anchors.centerIn: parent
                visible: bar.compact
                size: 36
                icon: "view_sidebar"
                highlighted: bar.columnShown
                enabled: bar.shell.catalogSection
                onTap: bar.toggleColumn()
            }
            Tappable {
                id: brand
                visible: !bar.compact
                width: brandRow.implicitWidth + 8
                height: 40
                radius: 10
                onTap: bar.shell.setSection(Section.Home)
                Row {
                    id: brandRow
                    anchors.verticalCenter: parent.verticalCenter
                    x: 4
                    spacing: 8
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/palimor/assets/images/palimor-logo.png"
                        width: 30
                        height: 30
                        sourceSize: Qt.size(60, 60)
                        smooth: true
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Palimor"
                        font.pixelSize: 18
                        font.bold: true
                    }
                }
            }
        }

        FocusScope {
            id: tabRowGroup
            objectName: "tabs"
            anchors.left: leading.right
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            height: 44
            activeFocusOnTab: false

            Flickable {
                id: tabRow
                anchors.fill: parent
                contentWidth: tabsLine.width
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                interactive: contentWidth > width
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                onWidthChanged: Qt.callLater(bar.revealSelectedTab, true)
                onContentWidthChanged: Qt.callLater(bar.revealSelectedTab, true)

                Row {
                    id: tabsLine
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    leftPadding: 2
                    rightPadding: 2

                    Repeater {
                        id: tabsRepeater
                        model: bar.shell.tabs
                        delegate: ShellTab {
                            id: tab
                            required property int section
                            required property string name
                            required icon
                            required label
                            objectName: tab.name + "Tab"
                            compact: bar.compact
                            selected: bar.shell.section === tab.section
                            onTap: bar.shell.setSection(tab.section)
                        }
                    }
                    LibraryTab {
                        id: libraryTab
                        objectName: "libraryTab"
                        shell: bar.shell
                        compact: bar.compact
                    }
                    ShellTab {
                        id: downloadsTab
                        objectName: "downloadsTab"
                        icon: "download_for_offline"
                        label: bar.shell.downloadsLabel
                        compact: bar.compact
                        selected: bar.shell.section === Section.Downloads
                        badge: bar.shell.downloadsBadge
                        onTap: bar.shell.setSection(Section.Downloads)
                    }
                }
            }

            // The mouse wheel scrolls the row along; the tabs under it keep their clicks.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                enabled: tabRow.interactive
                onWheel: (wheel) => {
                    const delta = Math.abs(wheel.angleDelta.x) > Math.abs(wheel.angleDelta.y) ? wheel.angleDelta.x
                                                                                               : wheel.angleDelta.y
                    const step = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
                                 ? (Math.abs(wheel.pixelDelta.x) > Math.abs(wheel.pixelDelta.y) ? wheel.pixelDelta.x
                                                                                                : wheel.pixelDelta.y)
                                 : delta / 120 * 60
                    const end = Math.max(0, tabRow.contentWidth - tabRow.width)
                    tabRow.contentX = Math.min(Math.max(tabRow.contentX - step, 0), end)
                }
            }

            // At an end of the row where more tabs follow: a fade over the row and an arrow.
            Repeater {
                model: [{name: "tabsBefore", atEnd: false}, {name: "tabsAfter", atEnd: true}]
                delegate: Item {
                    id: mark
                    required property var modelData
                    objectName: modelData.name
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    x: modelData.atEnd ? parent.width - width : 0
                    width: bar.tabFade
                    visible: modelData.atEnd ? tabRow.contentX < tabRow.contentWidth - tabRow.width - 0.5
                                             : tabRow.contentX > 0.5
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: mark.modelData.atEnd ? "transparent" : Theme.panel }
                            GradientStop { position: 0.6; color: Theme.panel }
                            GradientStop { position: 1; color: mark.modelData.atEnd ? Theme.panel : "transparent" }
                        }
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        x: mark.modelData.atEnd ? parent.width - width : 0
                        name: mark.modelData.atEnd ? "chevron_right" : "chevron_left"
                        size: 20
                        color: Theme.hint
                    }
                }
            }
        }

        Row {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            SearchField {
                objectName: "searchButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.shell.catalogSection && !bar.narrow
                width: bar.shell.searchWidthFor(bar.rowWidth)
                shell: bar.shell
            }
            RoundIconButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.shell.catalogSection && bar.narrow
                icon: "search"
                selected: bar.searchRowOpen
                highlighted: bar.shell.searchInput !== ""
                onTap: bar.toggleSearchRow()
            }
            RoundIconButton {
                anchors.verticalCenter: parent.verticalCenter
                icon: "refresh"
                busy: bar.shell.loading
                enabled: !bar.shell.loading
                onTap: bar.shell.refresh()
            }
            RoundIconButton {
                id: playlistsButton
                objectName: "playlistsButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "list"
                selected: bar.shell.section === Section.Playlists
                onTap: bar.goSystem(Section.Playlists)
            }
            RoundIconButton {
                id: settingsButton
                objectName: "settingsButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "settings"
                selected: bar.shell.section === Section.Settings
                onTap: bar.goSystem(Section.Settings)
            }
        }
    }

    Item {
        id: searchRow
        anchors.top: mainRow.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        visible: bar.showSearchRow

        Loader {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            anchors.bottomMargin: 12
            active: bar.showSearchRow
            sourceComponent: SearchField {
                shell: bar.shell
                takeFocus: true
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.divider
    }
}
