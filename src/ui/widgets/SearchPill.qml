import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A rounded field with a search icon: the search of the shell and the categories filter. The
// text is the caller's; `edited` tells of each change the user makes. A focused field wears the
// focus rings, as the focused controls do.
Rectangle {
    id: root

    property alias text: field.text
    property alias placeholder: field.placeholderText
    property alias field: field
    property bool clearable: false
    property bool takeFocus: false

    signal edited(string text)
    signal cleared()

    implicitHeight: 36
    radius: height / 2
    color: Theme.inputFill

    FocusRings {
        anchors.fill: parent
        radius: root.radius
        shown: field.activeFocus && FocusNavigator.highlight
    }

    Icon {
        id: glass
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 18
        color: Theme.hint
    }
    TextField {
        id: field
        anchors.left: glass.right
        anchors.leftMargin: 4
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        background: null
        color: Theme.text
        placeholderTextColor: Theme.hint
        selectionColor: Theme.accent
        font.pixelSize: 14
        inputMethodHints: Qt.ImhNoPredictiveText
        activeFocusOnTab: true
        onTextEdited: root.edited(text)
        // Focused, it comes into view as every control does.
        onActiveFocusChanged: if (activeFocus) FocusNavigator.reveal(root)
        Keys.onReturnPressed: (event) => event.accepted = true
        Component.onCompleted: if (root.takeFocus) forceActiveFocus()
    }
    RoundIconButton {
        id: clear
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        size: 28
        icon: "close"
        visible: root.clearable
        onTap: {
            field.text = ""
            root.cleared()
        }
    }
}
