pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The seasons and episodes of a series: the season chips, the heading with its counts and one row
// per episode; a spinner while the seasons load and a message when they cannot be had.
FocusScope {
    id: root

    required property DetailModel model
    property alias rows: rows
    property alias menu: menu

    implicitHeight: content.implicitHeight + 40
    height: implicitHeight

    Column {
        id: content
        x: 48
        width: root.width - 96
        spacing: 14

        Row {
            visible: root.model.loading
            spacing: 10
            Spinner {
                width: 24
                height: 24
                running: parent.visible
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Cargando temporadas…")
                color: Theme.textDim
            }
        }
        PlainText {
            objectName: "seasonsError"
            width: parent.width
            visible: !root.model.loading && root.model.errorText !== ""
            text: root.model.errorText
            color: "orange"
            wrapMode: Text.WordWrap
        }
        PlainText {
            visible: root.model.noSeasons
            text: qsTr("Esta serie no trae temporadas.")
            color: Theme.textDim
        }
        ListView {
            id: chips
            objectName: "seasons"
            visible: root.model.seasonChips.count > 0
            width: parent.width
            height: 44
            orientation: ListView.Horizontal
            spacing: 10
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.model.seasonChips
            delegate: SeasonChip {
                required property int index
                required name
                required selected
                objectName: "season" + index
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                onTap: root.model.selectSeason(index)
            }
        }
        Row {
            visible: root.model.seasonName !== ""
            spacing: 12
            PlainText {
                objectName: "seasonName"
                anchors.baseline: parent.children[1].baseline
                text: root.model.seasonName
                TextRole.fromData: true
                font.pixelSize: 20
                font.bold: true
            }
            PlainText {
                objectName: "seasonCount"
                text: root.model.seasonCounts
                color: Theme.hint
                font.pixelSize: 13
            }
        }
        Rectangle {
            visible: root.model.seasonName !== ""
            width: parent.width
            height: 1
            color: Theme.divider
        }
        Column {
            width: parent.width
            spacing: 6
            Repeater {
                id: rows
                model: root.model.episodes
                delegate: EpisodeRow {
                    width: content.width
                    onPlay: (row) => root.model.playEpisodeAt(row)
                    onMenuAsked: (row, item, x, y, fromKeys) => menu.openFor(row, item, x, y, fromKeys)
                }
            }
        }
    }

    CardMenu {
        id: menu
        actionsFor: (row) => root.model.episodeMenu(row)
        onChosen: (row, action) => root.model.runEpisodeAction(row, action)
    }
}
