import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Palimor.Ui

// The window's main page: the categories column, the top bar and the section's content. It
// starts the controller when first shown and keeps the focus honest between the tabs and the grid.
FocusScope {
    id: shell

    property bool columnToggle: true
    property bool searchRowOpen: false
    readonly property bool columnShown: columnToggle && model.catalogSection
    property alias model: model
    property alias topBar: topBar
    readonly property CatalogGrid catalog: model.gridSection ? catalogPage : null

    ShellModel {
        id: model
        services: EngineServices.services
    }

    Component.onCompleted: model.start()

    property alias editor: editor
    property alias systemPin: systemPin
    property alias errorDialog: errorDialog
    property alias updateDialog: updateDialog

    Connections {
        target: model
        // After the frame in which the failure was noticed.
        function onErrorDialogRequested(text) {
            Qt.callLater(() => errorDialog.show(text))
        }
        function onUpdateChanged() {
            if (model.hasUpdate)
                updateDialog.open()
            else
                updateDialog.close()
        }
    }

    // The playlists and settings sections, behind the PIN while the system lock applies.
    function goSystem(section) {
        if (!model.systemLocked()) {
            model.openSystem(section, false)
            return
        }
        systemPin.ask(qsTr("Sistema está protegido"), qsTr("Teclea el PIN para abrir tus listas y los ajustes."),
                      (right) => { if (right) model.openSystem(section, true) })
    }

    // The playlist editor for a new playlist (empty id) or a stored one. Every screen (the home
    // page's "add a playlist", the playlists section) asks the navigator for it.
    Connections {
        target: EngineServices.navigator
        function onPlaylistEditorRequested(playlistId) {
            editor.openFor(playlistId)
        }
    }

    // The first arrow key while nothing has the focus lands on the tab of the section shown (the
    // playlists or settings button for those sections).
    TvFocus.start: topBar.entryFor(model.section)

    // Back from the player: the grid's focus goes to the item played last.
    function showPlayed(itemId) {
        if (shell.catalog)
            shell.catalog.showPlayed(itemId)
    }

    // A back request: taken (true) in every section but home, which goes home.
    function back() {
        return model.back()
    }

    // Moving up from the content lands on the tab of the section shown; moving down from the bar
    // lands on the first card in view.
    ShellFocus {
        id: focusCorrection
        tab: topBar.tabFor(model.section)
        tabRow: topBar.tabRow
        bar: topBar
        grid: shell.catalog ? shell.catalog.grid : null
        gridGroup: shell.catalog ? shell.catalog.gridGroup : null
        page: content.item
    }
    Connections {
        target: shell.Window.window
        function onActiveFocusItemChanged() {
            focusCorrection.focusChanged(shell.Window.activeFocusItem)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    CategoriesColumn {
        id: column
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: shell.columnShown ? 260 : 0
        visible: shell.columnShown
    }
    Rectangle {
        id: columnDivider
        anchors.left: column.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: shell.columnShown ? 1 : 0
        visible: shell.columnShown
        color: Theme.divider
    }

    Item {
        anchors.left: columnDivider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        FocusScope {
            id: barGroup
            objectName: "bar"
            anchors.left: parent.left
            anchors.right: parent.right
            height: topBar.implicitHeight
            activeFocusOnTab: false

            // Down from the bar lands on the first card in view as it is before the move, which
            // may scroll the grid to the card it enters at.
            Keys.onDownPressed: (event) => {
                focusCorrection.noteDownFromBar()
                event.accepted = false
            }

            TopBar {
                id: topBar
                anchors.fill: parent
                shell: model
                columnShown: shell.columnShown
                searchRowOpen: shell.searchRowOpen
                onToggleColumn: shell.columnToggle = !shell.columnToggle
                onToggleSearchRow: shell.searchRowOpen = !shell.searchRowOpen
                onGoSystem: (section) => shell.goSystem(section)
            }
        }

        // The home page and the grid of the catalogue and library sections stay made between
        // visits, so a change of section costs only what the section shows anew.
        Item {
            id: contentArea
            anchors.top: barGroup.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            CatalogGrid {
                id: catalogPage
                anchors.fill: parent
                visible: model.gridSection
                // The grid gives up Up at its first row.
                Keys.onUpPressed: (event) => {
                    focusCorrection.noteUpFromGrid()
                    event.accepted = false
                }
            }
            HomePage {
                id: homePageItem
                anchors.fill: parent
                visible: model.section === Section.Home
                focus: visible
            }
            Loader {
                id: content
                anchors.fill: parent
                active: !model.gridSection && model.section !== Section.Home
                sourceComponent: shell.pageFor(model.section)
            }
        }
    }

    // The page of a section that is not a grid.
    function pageFor(section) {
        switch (section) {
        case Section.Playlists: return playlistsPage
        case Section.Settings: return settingsPage
        case Section.Downloads: return downloadsPage
        default: return placeholderPage
        }
    }

    Component {
        id: playlistsPage
        PlaylistsPage {}
    }
    Component {
        id: settingsPage
        SettingsPage {}
    }

    Component {
        id: downloadsPage
        DownloadsScreen {}
    }

    Component {
        id: placeholderPage
        PlaceholderPage {
            shell: model
            section: model.section
        }
    }

    PlaylistEditor {
        id: editor
        onSaveFailed: (message) => saveNotice.show(message)
    }
    Notice {
        id: saveNotice
        parent: T.Overlay.overlay
    }
    PinPrompt {
        id: systemPin
    }
    ErrorDialog {
        id: errorDialog
        onDismissed: model.errorDialogClosed()
    }
    UpdateDialog {
        id: updateDialog
        shell: model
    }
}
