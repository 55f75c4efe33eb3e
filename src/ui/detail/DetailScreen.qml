import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The title page of a film or series, pushed over the shell: the header over the backdrop and,
// for a series, its seasons and episodes, all in one vertical list; a back button and the
// favourite heart above it.
FocusScope {
    id: page

    property DetailModel model: null
    property alias header: header
    property alias episodeList: episodes
    property alias flick: flick

    // The focus starts on the main button, or the back button without one.
    TvFocus.start: header.mainButton.visible ? header.mainButton : back

    // Once pushed the page opens on its main button; should that appear only later, it takes the
    // focus then if nothing else has it. Until then the first arrow goes to it. The page stays at
    // its top: a list that cannot be flicked is not scrolled to the focus.
    function openOnMainButton() {
        flick.interactive = false
        header.mainButton.forceActiveFocus(Qt.TabFocusReason)
        flick.interactive = true
    }
    StackView.onActivated: if (header.mainButton.visible) page.openOnMainButton()
    Connections {
        target: header.mainButton
        function onVisibleChanged() {
            if (header.mainButton.visible && page.StackView.status === StackView.Active
                    && page.Window.activeFocusItem === page)
                page.openOnMainButton()
        }
    }

    Component.onCompleted: if (page.model) page.model.start()
    StackView.onRemoved: if (page.model) page.model.close()
    Component.onDestruction: if (page.model) page.model.close()

    Connections {
        target: page.model
        function onGenreBrowsed() {
            if (page.StackView.view)
                page.StackView.view.pop(null)
        }
        function onDeleteConfirmationRequested(button) {
            confirm.ask(qsTr("Se borrará del aparato y tendrás que volver a descargarla."),
                        () => button.confirmDelete())
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        id: flick
        objectName: "titlePage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: flick.width

            DetailHeader {
                id: header
                width: parent.width
                height: implicitHeight
                model: page.model
            }
            EpisodeList {
                id: episodes
                width: parent.width
                visible: page.model.isSeries
                model: page.model
            }
        }
    }

    // The top bar: back, and the favourite heart, over a strip of the hero's colour as soon as
    // the page scrolls, so what scrolls up passes under the bar, never round its buttons.
    Rectangle {
        objectName: "topBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 74
        // The hero's colour while the header's dark part lies under it, then the page's.
        color: flick.contentY > header.height * 0.85 - height ? Theme.background : Theme.heroBase
        opacity: Math.max(0, Math.min(1, flick.contentY / 40))
        visible: opacity > 0
    }
    HeaderButton {
        id: back
        objectName: "back"
        x: 20
        y: 16
        icon: "arrow_back"
        toolTip: qsTr("Volver")
        onTap: if (page.StackView.view) page.StackView.view.pop()
    }
    HeaderButton {
        objectName: "favorite"
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 16
        enabled: page.model.canMark
        tint: page.model.favourite ? Theme.accentOverPicture : "white"
        icon: page.model.favourite ? "favorite" : "favorite_border"
        toolTip: page.model.favourite ? qsTr("Quitar de favoritos") : qsTr("Añadir a favoritos")
        onTap: page.model.toggleFavorite()
    }

    ConfirmDeleteDialog {
        id: confirm
    }
}
