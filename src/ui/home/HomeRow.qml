pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// A row of the home page: the title with its link (or the tools given in its place), then a
// horizontal list of cards.
Column {
    id: row

    required property real margin
    property string title
    property string link
    // In place of the link, when given.
    property Component tools: null
    property alias model: list.model
    property alias delegate: list.delegate
    property alias list: list
    property real listHeight: 236

    signal linkTapped()

    spacing: 12

    Item {
        x: row.margin
        width: row.width - 2 * row.margin
        height: 34
        PlainText {
            anchors.left: parent.left
            anchors.right: linkItem.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            font.pixelSize: 19
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Tappable {
            id: linkItem
            objectName: row.objectName + "Link"
            visible: row.tools === null
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? linkText.implicitWidth + 16 : 0
            height: 30
            radius: 8
            onTap: row.linkTapped()
            // Up goes on from the link as it would from the row's cards below it.
            Keys.onUpPressed: (event) => {
                event.accepted = FocusNavigator.move(list.currentItem ? list.currentItem : list, FocusNavigator.Up)
            }
            PlainText {
                id: linkText
                anchors.centerIn: parent
                text: row.link
                color: Theme.hint
                font.pixelSize: 13
            }
        }
        Loader {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: row.tools
        }
    }

    ListView {
        id: list
        objectName: row.objectName + "List"
        width: row.width
        height: row.listHeight
        orientation: ListView.Horizontal
        spacing: 14
        leftMargin: row.margin
        rightMargin: row.margin
        clip: true
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        highlightFollowsCurrentItem: false
        cacheBuffer: 600
        // Up from any card goes to the row's link: beside the cards in the middle of the row, where
        // the focused card stands, it would lie out of the arrows' reach.
        Keys.onUpPressed: (event) => {
            if (linkItem.visible && linkItem.enabled)
                linkItem.forceActiveFocus(Qt.TabFocusReason)
            else
                event.accepted = false
        }
    }
}
