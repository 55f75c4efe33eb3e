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
    opacity: enabled ? 1 : 0.5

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
                    color: segment.selected ? Theme.accent : "transparent"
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
                        color: segment.selected ? "white" : Theme.text
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.modelData.label
                        font.pixelSize: 13
                        color: segment.selected ? "white" : Theme.text
                    }
                }
            }
        }
    }
}
