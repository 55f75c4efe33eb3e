import QtQuick
import Palimor.Ui

// One search result: the poster, the name and a line of kind, year and rating, and a chevron.
Tappable {
    id: row

    // The roles of the result list.
    required property int index
    required property string name
    required property int kind
    required property var item
    // The picture to draw, or the fallback: the initials, or without any the kind's icon.
    required property string poster
    required property bool posterFallback
    required property string initials
    required property string fallbackIcon
    property string year
    property string rating
    property bool isSeries: false

    // The picture of `source` could not be shown.
    signal pictureFailed(string source)

    height: 97
    radius: 12

    Accessible.role: Accessible.Button
    Accessible.name: name

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.card
    }
    CardPicture {
        id: picture
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 54
        height: 54 * MediaCardRules.portraitRatio
        radius: 6
        source: row.poster
        showsFallback: row.posterFallback
        icon: row.fallbackIcon
        initials: row.initials
        onFailed: (source) => row.pictureFailed(source)
    }
    Column {
        anchors.left: picture.right
        anchors.leftMargin: 12
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        PlainText {
            width: parent.width
            text: row.name
            TextRole.elides: true
            TextRole.fromData: true
            font.pixelSize: 14
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Row {
            spacing: 8
            Rectangle {
                width: tag.implicitWidth + 10
                height: 18
                radius: 4
                color: row.isSeries ? Theme.seriesTag : Theme.accentFill
                PlainText {
                    id: tag
                    anchors.centerIn: parent
                    text: row.isSeries ? qsTr("Serie") : qsTr("Película")
                    color: row.isSeries ? Theme.onSeriesTag : Theme.onAccent
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            PlainText {
                visible: row.year !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: row.year
                color: Theme.hint
                font.pixelSize: 12
            }
            Row {
                visible: row.rating !== ""
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Icon { name: "star"; size: 14; color: Theme.rating; anchors.verticalCenter: parent.verticalCenter }
                PlainText {
                    text: row.rating
                    color: Theme.hint
                    font.pixelSize: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
    Icon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron_right"
        color: Theme.hint
    }
}
