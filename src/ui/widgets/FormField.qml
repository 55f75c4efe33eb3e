import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// A one-line text field on the input fill, rounded, with no outline drawn, focused or not. A
// `label` rests inside the empty field and floats to its top edge, at the start, while the field
// has the focus or a text; the hint shows only once the label is out of the way. Enter asks for
// `submitted`. While it shows the focus it wears the focus rings, as every control does.
TextField {
    id: field

    signal submitted()

    property string label
    readonly property bool labelFloating: label !== "" && (activeFocus || text !== "" || preeditText !== "")

    implicitHeight: 36
    color: Theme.text
    placeholderTextColor: label === "" || labelFloating ? Theme.hint : "transparent"
    selectionColor: Theme.accentFill
    selectedTextColor: Theme.onAccent
    font.pixelSize: 13
    leftPadding: 12
    rightPadding: 12
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    activeFocusOnTab: true
    background: Rectangle {
        objectName: "fill"
        radius: 10
        color: Theme.inputFill
        border.width: 0
    }

    PlainText {
        id: labelText
        objectName: "label"
        visible: field.label !== ""
        // At the start of the text when resting; centred on the top edge when floating.
        x: field.leftPadding
        y: field.labelFloating ? -height / 2 : (field.height - height) / 2
        width: field.width - field.leftPadding - field.rightPadding
        horizontalAlignment: Text.AlignLeft
        text: field.label
        color: field.labelFloating && field.activeFocus ? Theme.accentText : Theme.hint
        font.pixelSize: field.labelFloating ? 11 : field.font.pixelSize
        elide: Text.ElideRight
        maximumLineCount: 1
        Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }

    // The style hides the hint of a centred field while it has the focus; this one stands in for
    // it then, so an empty field always says what it wants. It starts just after the caret, which
    // stands in the middle, instead of under it.
    PlainText {
        objectName: "centredHint"
        anchors.fill: parent
        leftPadding: field.leftPadding + (field.width - field.leftPadding - field.rightPadding) / 2 + 4
        rightPadding: field.rightPadding
        visible: field.activeFocus && field.horizontalAlignment === TextInput.AlignHCenter && field.text === ""
                 && field.preeditText === ""
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        text: field.placeholderText
        color: field.placeholderTextColor
        font: field.font
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    FocusRings {
        anchors.fill: parent
        radius: 10
        shown: field.activeFocus && FocusNavigator.highlight
    }

    Keys.onReturnPressed: (event) => {
        event.accepted = true
        field.submitted()
    }
    Keys.onEnterPressed: (event) => {
        event.accepted = true
        field.submitted()
    }
}
