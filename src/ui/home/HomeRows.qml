import QtQuick
import Palimor.Ui

// The rows under the carousel, each shown only when it has cards: continue watching, premieres,
// the newest series and movies, the suggestions and live TV.
Column {
    id: rows

    required property HomeModel home
    required property real margin

    spacing: 30

    component PosterDelegate: HomePosterCard {
        objectName: "poster" + index
        focus: ListView.isCurrentItem
        onTap: rows.home.open(item)
        onPictureFailed: (source) => ListView.view.model.pictureFailed(index, source)
    }

    HomeRow {
        objectName: "continueRow"
        width: rows.width
        margin: rows.margin
        visible: rows.home.continueWatching.count > 0
        title: qsTr("Continuar viendo")
        link: qsTr("Ver todo")
        listHeight: 270 * 9 / 16 + 6 + 40
        model: rows.home.continueWatching
        onLinkTapped: rows.home.showSection(Section.Recents)
        delegate: HomeWideCard {
            id: wide
            readonly property var info: rows.home.continueInfo[index] || {}
            focus: ListView.isCurrentItem
            label: info.label || ""
            remaining: info.remaining || ""
            progress: info.progress || 0
            onTap: rows.home.open(item)
            onMenuRequested: (x, y, fromKeys) => removal.openFor(index, wide, x, y, fromKeys)
            onPictureFailed: (source) => rows.home.continueWatching.pictureFailed(index, source)
        }
    }

    HomeRow {
        id: premieres
        objectName: "premieresRow"
        width: rows.width
        margin: rows.margin
        visible: rows.home.premieres.count > 0
        title: qsTr("Estrenos")
        model: rows.home.premieres
        tools: PremiereTools {
            home: rows.home
        }
        delegate: PosterDelegate {}
        // Another kind: the old cards fade out, then the new ones fade in.
        Connections {
            target: rows.home
            function onPremiereSwitchStarted() { premiereSwitch.restart() }
        }
        SequentialAnimation {
            id: premiereSwitch
            NumberAnimation {
                target: premieres.list
                property: "opacity"
                to: 0
                duration: 200
            }
            ScriptAction { script: rows.home.showChosenPremieres() }
            NumberAnimation {
                target: premieres.list
                property: "opacity"
                to: 1
                duration: 200
            }
        }
    }

    HomeRow {
        objectName: "newSeriesRow"
        width: rows.width
        margin: rows.margin
        visible: rows.home.newestSeries.count > 0
        title: qsTr("Series añadidas recientemente")
        link: qsTr("Ver todo")
        model: rows.home.newestSeries
        onLinkTapped: rows.home.showSection(Section.Series)
        delegate: PosterDelegate { isNew: true }
    }

    HomeRow {
        objectName: "newMoviesRow"
        width: rows.width
        margin: rows.margin
        visible: rows.home.newestMovies.count > 0
        title: qsTr("Películas añadidas recientemente")
        link: qsTr("Ver todo")
        model: rows.home.newestMovies
        onLinkTapped: rows.home.showSection(Section.Movies)
        delegate: PosterDelegate { isNew: true }
    }

    HomeRow {
        objectName: "seriesForYouRow"
        width: rows.width
        margin: rows.margin
        visible: rows.home.suggestedSeries.count > 0
        title: qsTr("Series para ti")
        link: qsTr("Ver todo")
        model: rows.home.suggestedSeries
        onLinkTapped: rows.home.showSection(Section.Series)
        delegate: PosterDelegate {}
    }

    HomeRow {
        objectName: "moviesForYouRow"
        width: rows.width
        margin: rows.margin
        visible: rows.home.suggestedMovies.count > 0
        title: qsTr("Películas para ti")
        link: qsTr("Ver todo")
        model: rows.home.suggestedMovies
        onLinkTapped: rows.home.showSection(Section.Movies)
        delegate: PosterDelegate {}
    }

    HomeRow {
        objectName: "tvRow"
        width: rows.width
        margin: rows.margin
        visible: rows.home.channels.count > 0
        title: qsTr("TV en vivo")
        link: qsTr("Toda la TV en vivo")
        listHeight: 140
        model: rows.home.channels
        onLinkTapped: rows.home.showSection(Section.Live)
        delegate: HomeChannelCard {
            required property int index
            focus: ListView.isCurrentItem
            onTap: rows.home.open(item)
            onPictureFailed: (source) => rows.home.channels.pictureFailed(index, source)
        }
    }

    CardMenu {
        id: removal
        actionsFor: (row) => rows.home.continueActions(row)
        onChosen: (row, action) => rows.home.forgetFromHistory(row)
    }
}
