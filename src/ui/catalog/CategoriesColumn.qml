pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The categories of the current section with their counts, and a filter over their names.
Rectangle {
    id: root


    color: Theme.panel

    CategoriesModel {
        id: categories
        services: EngineServices.services
    }

    Item {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        Icon {
            id: headIcon
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "grid_view"
            size: 20
            color: Theme.accent
        }
        PlainText {
            anchors.left: headIcon.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Categorías")
            font.pixelSize: 15
            font.bold: true
        }
        PlainText {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: categories.total > 0
            text: categories.total
            color: Theme.hint
        }
    }

    SearchPill {
        id: filter
        anchors.top: head.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.topMargin: 0
        visible: categories.total > 0
        placeholder: qsTr("Filtrar categorías")
        text: categories.filter
        onEdited: (value) => categories.setFilter(value)

        Connections {
            target: categories
            function onFilterChanged() {
                if (filter.text !== categories.filter)
                    filter.text = categories.filter
            }
        }
    }

    Rectangle {
        id: divider
        anchors.top: filter.visible ? filter.bottom : head.bottom
        anchors.topMargin: filter.visible ? 12 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.divider
    }

    PlainText {
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 20
        visible: categories.total === 0
        text: qsTr("Esta sección no se filtra por categorías.")
        color: Theme.hint
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    TvScrollEdges {
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: categories.total > 0

        ListView {
            id: list
            objectName: "categoryList"
            anchors.fill: parent
            topMargin: 6
            bottomMargin: 6
            model: categories
            clip: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            delegate: Tappable {
                id: row
                required property int index
                required property string categoryId
                required property string name
                required property string itemCount
                required property bool hasCount
                required property bool selected

                x: 8
                width: list.width - 16
                height: 40
                radius: 8
                focus: ListView.isCurrentItem
                onTap: categories.select(categoryId)

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: row.selected ? Theme.cardHover : "transparent"
                }
                PlainText {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: row.hasCount ? countText.left : parent.right
                    anchors.rightMargin: row.hasCount ? 8 : 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    TextRole.elides: true
                    TextRole.fromData: true
                    color: row.selected ? Theme.accentText : Theme.text
                    font.weight: row.selected ? Font.DemiBold : Font.Normal
                    maximumLineCount: 1
                }
                PlainText {
                    id: countText
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.hasCount
                    elide: Text.ElideNone
                    text: row.itemCount
                    color: Theme.hint
                    font.pixelSize: 12
                }
            }
        }
    }
}
