pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// The header of a title page over its backdrop: title, tagline, meta line, rating, genres,
// progress, buttons, plot and cast.
Item {
    id: root

    required property DetailModel model
    property alias mainButton: mainButton
    property alias buttons: buttons

    signal askTrailer()

    // The lines end above the fade into the page's background.
    implicitHeight: Math.max(560, (lines.implicitHeight + 96) / 0.86)

    HeroBackdrop {
        anchors.fill: parent
        uri: root.model.backdrop
        wide: root.model.backdropWide
    }

    Column {
        id: lines
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        anchors.bottomMargin: root.height * 0.14
        spacing: 12

        PlainText {
            objectName: "title"
            width: Math.min(parent.width, 900)
            text: root.model.title
            TextRole.elides: true
            TextRole.fromData: true
            color: "white"
            font.pixelSize: 40
            font.bold: true
            wrapMode: Text.WordWrap
            maximumLineCount: 2
        }
        PlainText {
            width: Math.min(parent.width, 900)
            visible: text !== ""
            text: root.model.tagline
            TextRole.fromData: true
            color: Qt.rgba(1, 1, 1, 0.85)
            font.italic: true
            font.pixelSize: 16
            wrapMode: Text.WordWrap
        }
        PlainText {
            objectName: "metaLine"
            visible: text !== ""
            text: root.model.metaLine
            color: Qt.rgba(1, 1, 1, 0.8)
            font.pixelSize: 14
        }
        RatingView {
            visible: root.model.hasRating
            stars: root.model.ratingStars
            value: root.model.ratingText
            note: root.model.ratingNote
        }
        ListView {
            objectName: "genres"
            visible: root.model.genres.length > 0
            width: parent.width
            height: 34
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.model.genres
            delegate: GenreChip {
                required property string modelData
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                genre: modelData
                onTap: root.model.browseGenre(modelData)
            }
        }
        Row {
            visible: root.model.hasProgress
            spacing: 10
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 160
                height: 4
                radius: 2
                color: Qt.rgba(1, 1, 1, 0.25)
                Rectangle {
                    width: parent.width * root.model.progress
                    height: parent.height
                    radius: 2
                    color: Theme.accent
                }
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: root.model.progressText
                color: Qt.rgba(1, 1, 1, 0.8)
                font.pixelSize: 13
            }
        }
        Flow {
            id: buttons
            objectName: "buttons"
            width: parent.width
            spacing: 12
            Pill {
                id: mainButton
                objectName: "primary"
                visible: root.model.hasMainButton
                filled: true
                icon: "play_arrow"
                label: root.model.mainLabel
                onTap: root.model.playMain()
            }
            DownloadButton {
                objectName: "download"
                visible: root.model.movieDownload !== null
                pill: true
                model: root.model.movieDownload
            }
            DownloadSeasonButton {
                objectName: "downloadSeason"
                visible: root.model.hasSeasonDownload
                model: root.model.seasonDownload
            }
            Pill {
                objectName: "trailer"
                visible: root.model.hasTrailer
                icon: "play_circle_outline"
                label: qsTr("Tráiler")
                onTap: root.model.openTrailer()
            }
            Pill {
                objectName: "watchLater"
                enabled: root.model.canMark
                icon: root.model.inWatchLater ? "bookmark" : "bookmark_border"
                label: root.model.inWatchLater ? qsTr("En Ver más tarde") : qsTr("Ver más tarde")
                onTap: root.model.toggleWatchLater()
            }
        }
        // Why the film's download failed: the pill alone says only "Reintentar".
        PlainText {
            objectName: "downloadFailure"
            width: Math.min(parent.width, 700)
            visible: root.model.movieDownload !== null && text !== ""
            text: root.model.movieDownload ? root.model.movieDownload.failure : ""
            color: "#FFB74D"
            font.pixelSize: 13
            wrapMode: Text.WordWrap
            maximumLineCount: 3
        }
        PlainText {
            objectName: "plot"
            width: Math.min(parent.width, 700)
            visible: text !== ""
            text: root.model.plot
            TextRole.elides: true
            TextRole.fromData: true
            color: Qt.rgba(1, 1, 1, 0.88)
            font.pixelSize: 15
            lineHeight: 1.2
            wrapMode: Text.WordWrap
            maximumLineCount: 12
        }
        CastSection {
            width: parent.width
            directorLabel: root.model.directorLabel
            directorText: root.model.directorText
            people: root.model.cast
        }
    }
}
