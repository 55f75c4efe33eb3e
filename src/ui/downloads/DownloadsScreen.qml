pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Palimor.Ui

// The downloads section: storage, smart downloads, downloads in progress and ready to watch
// offline on the first tab; the failed ones on the second.
FocusScope {
    id: page

    property alias model: model

    objectName: "downloadsScreen"
    // Down from the top bar lands on the chip of the tab shown.
    TvFocus.start: model.showFailed ? errorTab : downloadedTab
    readonly property bool narrow: Window.window ? Math.min(Window.window.width, Window.window.height) < 600 : false

    DownloadsModel {
        id: model
        services: EngineServices.services
    }

    Flickable {
        id: flick
        objectName: "downloadsPage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * column.y
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: page.narrow ? 12 : 28
            y: page.narrow ? 12 : 24
            width: Math.min(flick.width - 2 * x, 980)
            spacing: 16

            Column {
                width: parent.width
                spacing: 4
                PlainText { text: qsTr("Descargas"); font.pixelSize: 26; font.bold: true }
                PlainText {
                    width: parent.width
                    text: qsTr("Para ver sin conexión en este aparato. No caducan: se quedan hasta que las borres tú o la descarga inteligente.")
                    color: Theme.hint
                    wrapMode: Text.WordWrap
                }
            }
            Row {
                spacing: 0
                SeasonChip {
                    id: downloadedTab
                    objectName: "downloadedTab"
                    name: qsTr("Descargas")
                    selected: !model.showFailed
                    onTap: model.showFailed = false
                }
                SeasonChip {
                    id: errorTab
                    objectName: "errorTab"
                    name: model.failedTabLabel
                    selected: model.showFailed
                    onTap: model.showFailed = true
                }
            }

            // First tab.
            Column {
                width: parent.width
                spacing: 16
                visible: !model.showFailed

                Rectangle {
                    width: parent.width
                    visible: model.failedCount > 0
                    height: 56
                    radius: 14
                    color: Theme.card
                    Row {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Icon { name: "warning"; color: Theme.warning; size: 22; anchors.verticalCenter: parent.verticalCenter }
                        PlainText { text: model.failedBanner; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                    }
                    DialogButton {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        label: qsTr("Ver")
                        onTap: model.showFailed = true
                    }
                }
                StorageCard { width: parent.width; model: model }
                SmartCard { width: parent.width; model: model }

                Column {
                    width: parent.width
                    spacing: 8
                    visible: model.inProgress.count > 0
                    PlainText { objectName: "inProgress"; text: qsTr("En curso"); font.pixelSize: 18; font.bold: true }
                    Repeater {
                        model: model.inProgress
                        delegate: ProgressRow {
                            width: column.width
                            onPause: (id) => model.pause(id)
                            onResume: (id) => model.resume(id)
                            onCancel: (id) => model.remove(id)
                        }
                    }
                }

                Column {
                    objectName: "noDownloads"
                    width: parent.width
                    visible: model.empty
                    spacing: 10
                    topPadding: 20
                    Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "download"; size: 64; color: Theme.hint }
                    PlainText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Aún no has descargado nada")
                        font.bold: true
                        font.pixelSize: 17
                    }
                    PlainText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Pulsa el botón de descarga en una película o en un episodio y aparecerá aquí, lista para ver sin conexión.")
                        color: Theme.hint
                        wrapMode: Text.WordWrap
                    }
                }

                Column {
                    width: parent.width
                    spacing: 10
                    visible: model.hasReady
                    Row {
                        spacing: 12
                        PlainText { text: qsTr("Listas para ver sin conexión"); font.pixelSize: 18; font.bold: true }
                        PlainText {
                            objectName: "listsLine"
                            anchors.verticalCenter: parent.verticalCenter
                            text: model.readyLine
                            color: Theme.hint
                        }
                    }
                    Repeater {
                        model: model.groups
                        delegate: ReadyGroup {
                            width: column.width
                            onPlay: (id) => model.playOffline(id)
                            onRemove: (id) => confirm.ask(model.deleteText(id), () => model.remove(id))
                        }
                    }
                }
            }

            // Second tab.
            Column {
                width: parent.width
                spacing: 12
                visible: model.showFailed
                Item {
                    width: parent.width
                    height: 44
                    visible: model.failedCount > 0
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.failedBanner
                        font.bold: true
                    }
                    DialogButton {
                        objectName: "retryAll"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        filled: true
                        icon: "refresh"
                        label: qsTr("Reintentar todas")
                        onTap: model.retryAll()
                    }
                }
                Repeater {
                    model: model.failed
                    delegate: FailedCard {
                        width: column.width
                        onRetry: (id) => model.resume(id)
                        onRemove: (id) => confirm.ask(model.deleteText(id), () => model.remove(id))
                        onToggleLog: (id) => model.toggleLog(id)
                    }
                }
                Row {
                    visible: model.failedCount === 0
                    spacing: 10
                    Icon { name: "check_circle"; color: Theme.success; size: 26; anchors.verticalCenter: parent.verticalCenter }
                    PlainText { text: qsTr("Ninguna descarga ha fallado"); anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }

    ConfirmDeleteDialog {
        id: confirm
    }
}
