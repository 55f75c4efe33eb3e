pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// A compact segmented choice: exactly one segment selected, each one focusable.
Rectangle {
    id: root

    // {value, label, icon (optional)}
    property var entries: []
    property int current: 0
    property bool stretch: false

    signal chosen(int value)

    implicitWidth: line.implicitWidth + 4
    implicitHeight: 34
    radius: 10
    color: Theme.inputFill

    Row {
        id: line
        x: 2
        y: 2
        spacing: 2
        Repeater {
            model: root.entries
            delegate: Tappable {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: modelData.value === root.current
                readonly property color textColour: !root.enabled ? Theme.disabledText
                                                    : selected ? Theme.onAccent : Theme.text
                objectName: "segment" + index
                width: root.stretch ? (root.width - 4 - 2 * (root.entries.length - 1)) / root.entries.length
                                    : content.implicitWidth + 24
                height: 30
                radius: 8
                tappable: root.enabled
                onTap: root.chosen(modelData.value)
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checked: selected

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    // Disabled, the chosen segment keeps an outline in place of its fill.
                    color: segment.selected && root.enabled ? Theme.accentFill : "transparent"
                    border.width: segment.selected && !root.enabled ? 1 : 0
                    border.color: Theme.disabledText
                }
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: (segment.modelData.icon || "") !== ""
                        name: segment.modelData.icon || ""
                        size: 16
                        color: segment.textColour
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.modelData.label
                        font.pixelSize: 13
                        color: segment.textColour
                    }
                }
            }
        }
    }
}
