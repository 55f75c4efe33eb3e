import QtQuick
import Palimor.Ui

// The top bar: leading item, tabs, library menu and downloads, the search, refresh, playlists and
// settings; below it, on narrow windows, the search row. The tabs never scroll and are never cut:
// where the row lacks room they give up their labels, then what does not fit goes into the menu
// of an overflow button at the row's end (ShellModel.fitTabs).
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
    property alias tabRow: tabsLine
    property alias tabs: tabsRepeater
    property alias moreTab: moreTab
    property alias moreMenu: moreMenu

    signal toggleColumn()
    signal toggleSearchRow()
    signal goSystem(int section)

    color: Theme.panel
    implicitHeight: mainRow.height + (showSearchRow ? searchRow.height : 0) + 1

    // Every tab of the row in its order: the sections' tabs, the library menu, the downloads tab.
    readonly property var allTabs: {
        const tabs = []
        for (let i = 0; i < tabsRepeater.count; ++i) {
            const tab = tabsRepeater.itemAt(i)
            if (tab)
                tabs.push(tab)
        }
        tabs.push(libraryTab, downloadsTab)
        return tabs
    }
    readonly property int selectedTab: allTabs.indexOf(sectionTab(shell.section))
    readonly property bool systemSection: shell.section === Section.Playlists || shell.section === Section.Settings
    // The playlists and settings buttons' width, shown or folded: a hidden row measures nothing,
    // and the fit that folds them must not change with it.
    readonly property real systemButtonsWidth: playlistsButton.width + systemButtons.spacing + settingsButton.width
    // The room of the tabs beside the buttons at the end, the playlists and settings included.
    readonly property real tabRoom: mainRow.width - leading.width - 2 * 12 - fixedButtons.width - trailing.spacing
                                    - systemButtonsWidth - tabsLine.leftPadding - tabsLine.rightPadding
    // Which tabs the row shows and how; the others are entries of the overflow button's menu.
    readonly property var fit: shell.fitTabs(allTabs.map(tab => [tab.labelledWidth, tab.iconWidth]), selectedTab,
                                             tabRoom, tabsLine.spacing, moreTab.iconWidth,
                                             systemSection ? 0 : systemButtonsWidth + trailing.spacing,
                                             compact)

    // Set once a frame has been drawn with the bar at its size: the tabs ease to a new fit from
    // then on, not while the bar is first laid out.
    property bool drawn: false
    Connections {
        target: bar.Window.window
        enabled: !bar.drawn && bar.width > 0
        function onFrameSwapped() {
            bar.drawn = true
        }
    }

    function tabShown(index) {
        return bar.fit.shown[index] === true
    }

    // Where the bar stands for a section: its tab, or for the playlists and the settings their
    // buttons (the overflow button while they are in its menu); null for none.
    function entryFor(section) {
        if (section === Section.Playlists || section === Section.Settings) {
            if (bar.fit.systemFolded)
                return moreTab
            return section === Section.Playlists ? playlistsButton : settingsButton
        }
        return bar.tabFor(section)
    }

    // The control that stands for a section in the bar: its tab, or the overflow button while the
    // tab is in its menu; null for the playlists and settings, which have buttons of their own.
    function tabFor(section) {
        const tab = bar.sectionTab(section)
        return tab && !tab.visible ? moreTab : tab
    }

    // The tab of a section wherever it is, or null.
    function sectionTab(section) {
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
                        required property int index
                        required property int section
                        required property string name
                        required icon
                        required label
                        objectName: tab.name + "Tab"
                        visible: bar.tabShown(tab.index)
                        compact: !bar.fit.labels
                        selectedLabel: bar.fit.selectedLabelled
                        eases: bar.drawn
                        selected: bar.shell.section === tab.section
                        onTap: bar.shell.setSection(tab.section)
                    }
                }
                LibraryTab {
                    id: libraryTab
                    objectName: "libraryTab"
                    visible: bar.tabShown(tabsRepeater.count)
                    shell: bar.shell
                    compact: !bar.fit.labels
                    selectedLabel: bar.fit.selectedLabelled
                    eases: bar.drawn
                }
                ShellTab {
                    id: downloadsTab
                    objectName: "downloadsTab"
                    visible: bar.tabShown(tabsRepeater.count + 1)
                    icon: "download_for_offline"
                    label: bar.shell.downloadsLabel
                    compact: !bar.fit.labels
                    selectedLabel: bar.fit.selectedLabelled
                    eases: bar.drawn
                    selected: bar.shell.section === Section.Downloads
                    badge: bar.shell.downloadsBadge
                    onTap: bar.shell.setSection(Section.Downloads)
                }
                // What the row has no room for: the other tabs and, on the narrowest bars, the
                // playlists and settings.
                ShellTab {
                    id: moreTab
                    objectName: "moreTab"
                    visible: bar.fit.overflow === true
                    icon: "more_horiz"
                    label: qsTr("Más secciones")
                    compact: true
                    selectedLabel: false
                    eases: bar.drawn
                    // The tab of the section shown is in the menu.
                    selected: bar.selectedTab >= 0 && !bar.tabShown(bar.selectedTab)
                    badge: downloadsTab.visible ? "" : bar.shell.downloadsBadge
                    roomForBadge: bar.shell.downloadsBadge
                    onTap: moreMenu.openFor(0, moreTab, 0, moreTab.height, moreTab.focused)
                }
            }
            CardMenu {
                id: moreMenu
                objectName: "moreMenu"
                actionsFor: () => bar.shell.overflowEntries(bar.fit.shown, bar.fit.systemFolded)
                onChosen: (row, action) => {
                    const [kind, section] = action.split(":")
                    if (kind === "system")
                        bar.goSystem(Number(section))
                    else
                        bar.shell.setSection(Number(section))
                }
            }
        }

        Row {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Row {
                id: fixedButtons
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
                    objectName: "refreshButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "refresh"
                    busy: bar.shell.loading
                    enabled: !bar.shell.loading
                    onTap: bar.shell.refresh()
                }
            }
            Row {
                id: systemButtons
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                visible: !bar.fit.systemFolded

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
