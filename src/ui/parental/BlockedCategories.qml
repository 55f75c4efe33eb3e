pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// The categories of the selected playlist that the user hides by hand, one kind at a time. Each
// tick applies at once; "Listo" only closes.
DialogFrame {
    id: dialog

    property alias categories: categories

    function show() {
        categories.begin()
        open()
    }

    maxWidth: 520
    height: Math.min(620, (parent ? parent.height : 700) - 32)
    padding: 0

    BlockedCategoriesModel {
        id: categories
        services: EngineServices.services
    }

    Item {
        width: dialog.availableWidth
        height: dialog.availableHeight

        Item {
            id: header
            width: parent.width
            height: 60
            PlainText {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Categorías bloqueadas")
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            PillButton {
                objectName: "categoriesDone"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Listo")
                filled: true
                onTap: dialog.close()
            }
        }
        Rectangle { id: line; anchors.top: header.bottom; width: parent.width; height: 1; color: Theme.divider }
        Column {
            id: controls
            anchors.top: line.bottom
            anchors.topMargin: 12
            x: 16
            width: parent.width - 32
            spacing: 9
            Segments {
                objectName: "categoriesKind"
                width: parent.width
                stretch: true
                entries: categories.kinds
                current: categories.kind
                onChosen: (value) => categories.kind = value
            }
            SearchPill {
                width: parent.width
                placeholder: qsTr("Filtrar categorías")
                field.font.pixelSize: 12
                text: categories.filter
                onEdited: (value) => categories.filter = value
            }
        }
        Rectangle {
            id: line2
            anchors.top: controls.bottom
            anchors.topMargin: 12
            width: parent.width
            height: 1
            color: Theme.divider
        }
        PlainText {
            anchors.top: line2.bottom
            anchors.topMargin: 30
            anchors.horizontalCenter: parent.horizontalCenter
            visible: categories.count === 0
            text: qsTr("No hay categorías que mostrar aquí.")
            color: Theme.hint
            font.pixelSize: 12
        }
        ListView {
            id: list
            objectName: "categories"
            anchors.top: line2.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            model: categories
            visible: categories.count > 0
            keyNavigationEnabled: true
            activeFocusOnTab: true
            // The dialog opens with the focus on the first category.
            focus: true
            delegate: Tappable {
                id: row
                required property string categoryId
                required property string name
                required property bool blocked
                required property int index
                objectName: "category" + index
                width: ListView.view.width
                height: 40
                radius: 6
                focus: ListView.isCurrentItem
                onTap: categories.setBlocked(categoryId, !blocked)
                Accessible.role: Accessible.CheckBox
                Accessible.name: name
                Accessible.checked: blocked

                Rectangle {
                    id: box
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    radius: 4
                    color: row.blocked ? Theme.accent : "transparent"
                    border.width: row.blocked ? 0 : 2
                    border.color: Theme.hint
                    Icon { anchors.centerIn: parent; visible: row.blocked; name: "check"; size: 14; color: "white" }
                }
                PlainText {
                    anchors.left: box.right
                    anchors.leftMargin: 12
                    anchors.right: lock.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    TextRole.elides: true
                    TextRole.fromData: true
                    font.pixelSize: 13
                }
                Icon {
                    id: lock
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.blocked
                    name: "lock"
                    size: 16
                    color: Theme.warning
                }
            }
        }
    }
}
