import QtQuick
import Palimor.Ui

// The premieres row's header tools: the movies and series chips and the arrow to the section.
Row {
    id: tools

    required property HomeModel home

    component Chip: Tappable {
        id: chip
        property string text
        property bool chosen: false
        // A kind without premieres is dimmed and takes neither taps nor focus.
        tappable: enabled
        width: chipText.implicitWidth + 24
        height: 30
        radius: 15
        opacity: enabled ? 1 : 0.4
        Rectangle {
            anchors.fill: parent
            radius: 15
            color: chip.chosen ? "white" : Theme.inputFill
        }
        PlainText {
            id: chipText
            anchors.centerIn: parent
            text: chip.text
            color: chip.chosen ? "black" : Theme.text
            font.pixelSize: 13
            font.bold: chip.chosen
        }
    }

    spacing: 0

    Chip {
        objectName: "premiereMovies"
        text: qsTr("Películas")
        chosen: !tools.home.premieresShowSeries
        enabled: tools.home.hasPremiereMovies
        onTap: tools.home.choosePremieres(false)
    }
    Item { width: 10; height: 1 }
    Chip {
        objectName: "premiereSeries"
        text: qsTr("Series")
        chosen: tools.home.premieresShowSeries
        enabled: tools.home.hasPremiereSeries
        onTap: tools.home.choosePremieres(true)
    }
    Item { width: 6; height: 1 }
    Tappable {
        objectName: "premieresOpen"
        width: 30
        height: 30
        radius: 15
        onTap: tools.home.openPremieres()
        Rectangle { anchors.fill: parent; radius: 15; color: Theme.inputFill }
        Icon { anchors.centerIn: parent; name: "chevron_right"; size: 20 }
    }
}
