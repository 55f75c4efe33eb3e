import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The window: the theme that the settings choose, the shell as its home, the full pages the
// navigator hands it, the notices, and the keys every page shares (arrows move the focus, Escape
// goes back). The services come from the engine (EngineServices), as everywhere.
ApplicationWindow {
    id: window

    width: 1280
    height: 720
    minimumWidth: 480
    minimumHeight: 360
    visible: true
    title: frame.title
    color: Theme.background
    font.pixelSize: 14
    // Every page below lays itself out for the desktop, the only form the program runs in.
    FormFactorScope.formFactor: FormFactor.Desktop

    palette.window: Theme.background
    palette.windowText: Theme.text
    palette.base: Theme.inputFill
    palette.text: Theme.text
    palette.button: Theme.inputFill
    palette.buttonText: Theme.text
    palette.highlight: Theme.accentFill
    palette.highlightedText: Theme.onAccent
    palette.placeholderText: Theme.hint
    palette.toolTipBase: Theme.card
    palette.toolTipText: Theme.text

    property alias stack: stack
    property alias shell: stack.shell
    property alias frame: frame

    // The palette.
    AppFrame {
        id: frame
        services: EngineServices.services
    }

    FocusScope {
        id: keys
        anchors.fill: parent
        focus: true

        // An arrow from nowhere on the page (nothing, or only a scope round a control that went
        // away, as the home page's "add a playlist" once the first list is stored) goes to where
        // the page's focus starts.
        Keys.onPressed: (event) => {
            const direction = FocusNavigator.directionOfKey(event.key)
            if (direction >= 0) {
                event.accepted = FocusNavigator.arrow(window.activeFocusItem, stack.currentItem, direction)
                return
            }
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                event.accepted = window.back()
            }
        }

        StackView {
            id: stack
            anchors.fill: parent
            focus: true
            property RootShell shell: null
        }
    }

    // The shell is made once the window has drawn its first frame: the window appears in the
    // theme's colour at once, and the pages fill it in the frames after. shellDrawn is set by
    // the first frame that shows the shell: one synchronised after the shell was made (a frame
    // drawn again on exposure shows the scene as it was).
    readonly property bool shellDrawn: shellStage === 3
    property int shellStage: 0 // 1: made, 2: in the scene, 3: drawn
    Component {
        id: shellPage
        RootShell {}
    }
    Connections {
        target: window
        enabled: !window.shellDrawn
        function onFrameSwapped() {
            if (window.shellStage === 0) {
                stack.shell = stack.push(shellPage, {}, StackView.Immediate)
                window.shellStage = 1
            } else if (window.shellStage === 2) {
                window.shellStage = 3
            }
        }
        function onAfterAnimating() {
            if (window.shellStage === 1)
                window.shellStage = 2
        }
    }

    // Back: a full page closes, else the shell goes home.
    function back() {
        if (stack.depth > 1) {
            stack.pop()
            return true
        }
        return stack.shell ? stack.shell.back() : false
    }

    // The full-screen player, for the model of one playback. It shows at once: a slide of the
    // page would hold the picture back for the length of the transition.
    function openPlayer(page) {
        stack.push(playerPage, {model: page}, StackView.Immediate)
    }

    Component {
        id: playerPage
        PlayerPage {}
    }

    // The title page of a film or series.
    function openTitle(page) {
        stack.push(titlePage, {model: page})
    }

    // Made the first time a title opens: its parts are not loaded before the window first shows.
    readonly property url titlePage: Qt.resolvedUrl("../detail/DetailScreen.qml")

    // Every full page comes the same way: its model made by a factory, handed on by the navigator.
    Connections {
        target: EngineServices.navigator
        function onTitlePageRequested(page) {
            window.openTitle(page)
        }
        function onPlayerPageRequested(page) {
            window.openPlayer(page)
        }
    }

    Connections {
        target: EngineServices.notices
        function onShowRequested(text) {
            notice.show(text)
        }
    }

    Notice {
        id: notice
    }

    // The file picker of the services shows the toolkit's file dialog, made the first time it is
    // asked for: the dialogs' module is not loaded before the window first shows.
    Loader {
        id: fileDialog
        active: false
        source: "FilePickerDialog.qml"
        onLoaded: item.open()
    }
    Connections {
        target: EngineServices.filePicker
        function onOpenRequested() {
            if (fileDialog.item)
                fileDialog.item.open()
            else
                fileDialog.active = true
        }
    }
    Connections {
        target: fileDialog.item
        function onAccepted() {
            EngineServices.filePicker.deliver(fileDialog.item.selectedFile)
        }
        function onRejected() {
            EngineServices.filePicker.cancel()
        }
    }
}
