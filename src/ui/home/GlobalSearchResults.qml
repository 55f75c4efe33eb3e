pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// The search results in place of the carousel and the rows: two sections of result rows, the
// better-ranked first, or the message that nothing matched with a few suggestions.
Column {
    id: results

    required property real margin
    property alias query: search.query
    property alias model: search

    signal open(var item)

    readonly property real innerWidth: width - 2 * margin

    // The first card shown, where Down from the search bar goes; null without one.
    function firstCard() {
        for (const grid of [suggestionsGrid, firstGrid, secondGrid]) {
            if (!grid.visible)
                continue
            for (let i = 0; i < grid.children.length; ++i) {
                const card = grid.children[i]
                if (card.visible && card.activeFocusOnTab)
                    return card
            }
        }
        return null
    }

    spacing: 14

    GlobalSearchModel {
        id: search
        services: results.visible ? EngineServices.services : null
    }

    component ResultGrid: Flow {
        id: grid
        property var rows
        x: results.margin
        width: results.innerWidth
        spacing: 12
        Repeater {
            model: grid.rows
            delegate: SearchRow {
                objectName: grid.objectName + "Card" + index
                width: search.tileWidthFor(grid.width)
                isSeries: search.isSeries(kind)
                year: search.yearOf(item)
                rating: search.ratingOf(item)
                onTap: results.open(item)
                onPictureFailed: (source) => grid.rows.pictureFailed(index, source)
            }
        }
    }

    component SectionHeader: Row {
        property string title
        property string total
        x: results.margin
        spacing: 10
        PlainText { text: parent.title; font.pixelSize: 19; font.bold: true }
        PlainText {
            anchors.baseline: parent.children[0].baseline
            text: parent.total
            color: Theme.hint
        }
    }

    component Hint: PlainText {
        x: results.margin
        width: results.innerWidth
        color: Theme.hint
        wrapMode: Text.WordWrap
    }

    Hint {
        objectName: "shortSearch"
        visible: search.outcome === GlobalSearchModel.TooShort
        text: qsTr("Escribe al menos dos letras para buscar.")
    }

    // Nothing matched.
    PlainText {
        objectName: "noResults"
        visible: search.outcome === GlobalSearchModel.NoHits
        x: results.margin
        width: results.innerWidth
        text: search.noHitsTitle
        font.pixelSize: 19
        font.bold: true
        wrapMode: Text.Wrap
    }
    Hint {
        visible: search.outcome === GlobalSearchModel.NoHits
        text: qsTr("Prueba con otra palabra o con menos letras.")
    }
    PlainText {
        visible: search.outcome === GlobalSearchModel.NoHits && search.suggestions.count > 0
        x: results.margin
        text: qsTr("Quizá te guste")
        font.pixelSize: 17
        font.bold: true
    }
    ResultGrid {
        id: suggestionsGrid
        objectName: "suggestions"
        visible: search.outcome === GlobalSearchModel.NoHits && search.suggestions.count > 0
        rows: search.suggestions
    }

    // The sections, the better-ranked first.
    SectionHeader {
        objectName: "section1"
        visible: search.outcome === GlobalSearchModel.Hits && search.first.count > 0
        title: search.firstTitle
        total: search.firstTotal
    }
    ResultGrid {
        id: firstGrid
        objectName: "results1"
        visible: search.outcome === GlobalSearchModel.Hits && search.first.count > 0
        rows: search.first
    }
    Hint {
        visible: search.outcome === GlobalSearchModel.Hits && search.firstMore !== ""
        text: search.firstMore
    }
    Item { width: 1; height: 10; visible: search.second.count > 0 }
    SectionHeader {
        objectName: "section2"
        visible: search.outcome === GlobalSearchModel.Hits && search.second.count > 0
        title: search.secondTitle
        total: search.secondTotal
    }
    ResultGrid {
        id: secondGrid
        objectName: "results2"
        visible: search.outcome === GlobalSearchModel.Hits && search.second.count > 0
        rows: search.second
    }
    Hint {
        visible: search.outcome === GlobalSearchModel.Hits && search.secondMore !== ""
        text: search.secondMore
    }
}
