import QtQuick
import Palimor.Ui

// A poster card of the home rows: the poster with the "new" tag and the year, and the name.
TvFocusable {
    id: card

    // The roles of the row's list.
    required property int index
    required property string name
    required property int kind
    required property string year
    required property var item
    required property string poster
    required property bool posterFallback
    required property string initials
    required property string fallbackIcon
    property bool isNew: false

    // The picture of `source` could not be shown.
    signal pictureFailed(string source)

    width: 140
    height: 236
    radius: 10
    ringHeight: picture.height

    Accessible.role: Accessible.Button
    Accessible.name: name

    CardPicture {
        id: picture
        width: card.width
        height: card.width * MediaCardRules.portraitRatio
        radius: 10
        source: card.poster
        showsFallback: card.posterFallback
        fit: Image.PreserveAspectCrop
        icon: card.fallbackIcon
        initials: card.initials
        onFailed: (source) => card.pictureFailed(source)

        Row {
            x: MediaCardRules.markMargin
            y: MediaCardRules.markMargin
            spacing: MediaCardRules.markSpacing
            Rectangle {
                visible: card.isNew
                width: newText.implicitWidth + 10
                height: MediaCardRules.badgeHeight
                radius: MediaCardRules.badgeRadius
                color: Theme.accentFill
                PlainText {
                    id: newText
                    anchors.centerIn: parent
                    text: qsTr("NUEVO")
                    color: Theme.onAccent
                    font.pixelSize: 10
                    font.bold: true
                }
            }
            YearBadge {
                year: card.year
            }
        }
    }
    PlainText {
        y: picture.height + 6
        width: card.width
        text: card.name
        TextRole.elides: true
        TextRole.fromData: true
        font.pixelSize: 12
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    TapHandler {
        onTapped: card.tap()
    }
}
