import QtQuick
import Palimor.Ui

// One tab of the top bar: icon and label; compact tabs show the icon alone, the selected one its
// label too while `selectedLabel`.
Tappable {
    id: root

    property string icon
    property string label
    property bool selected: false
    property bool compact: false
    property bool selectedLabel: true
    // A small down chevron after the label while the row is not compact (a tab that opens a menu).
    property bool chevron: false
    // Follows the label: the number of unfinished downloads; none while empty.
    property string badge
    // The badge the tab's measured widths make room for: its own, unless the tab may come to carry
    // one it does not show yet (the overflow button takes the downloads' badge when their tab goes
    // into its menu, and the fit that decides it must not depend on it).
    property string roomForBadge: badge
    // The width eases to a new fit; off while the bar is first laid out, so the tabs do not grow
    // from nothing when the window opens.
    property bool eases: true

    readonly property bool showLabel: label !== "" && (!compact || (selected && selectedLabel))
    // What the tab takes with its label and as its icon alone, whatever it shows now: the bar
    // fits its tabs by them.
    readonly property real iconWidth: 24 + 20 + (roomForBadge !== ""
                                                 ? content.spacing + Math.max(18, Math.ceil(badgeMetrics.advanceWidth) + 10)
                                                 : 0)
    readonly property real labelledWidth: iconWidth + (label !== "" ? content.spacing + Math.ceil(labelMetrics.advanceWidth) : 0)
                                          + (chevron ? content.spacing + 18 : 0)

    height: 40
    width: content.implicitWidth + 24
    radius: 10

    TextMetrics {
        id: labelMetrics
        text: root.label
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }

    TextMetrics {
        id: badgeMetrics
        text: root.roomForBadge
        font.pixelSize: 11
        font.bold: true
    }

    Behavior on width {
        enabled: root.eases
        NumberAnimation { duration: 260; easing.type: Easing.OutCubic }
    }

    Accessible.role: Accessible.PageTab
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.selected ? Theme.cardHover : "transparent"
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 20
            color: root.selected ? Theme.accent : Theme.textDim
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.showLabel
            text: root.label
            font.pixelSize: 14
            font.weight: root.selected ? Font.DemiBold : Font.Normal
            color: root.selected ? Theme.text : Theme.textDim
            elide: Text.ElideNone
        }
        Rectangle {
            id: badgeBox
            objectName: "badge"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.badge !== ""
            width: Math.max(height, Math.ceil(badgeText.implicitWidth) + 10)
            height: 18
            radius: 9
            color: Theme.accentFill
            PlainText {
                id: badgeText
                anchors.centerIn: parent
                text: root.badge
                color: Theme.onAccent
                font.pixelSize: 11
                font.bold: true
            }
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.chevron && !root.compact
            name: "expand_more"
            size: 18
            color: root.selected ? Theme.accent : Theme.textDim
        }
    }
}
