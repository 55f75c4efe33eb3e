import QtQuick
import Palimor.Ui

// The pill of a series' header that queues every episode of the season on show. Like the
// download pill, it is drawn smaller while the window's shorter side is under 600.
Pill {
    id: root

    property DownloadSeasonButtonModel model: null

    compact: Window.window ? Math.min(Window.window.width, Window.window.height) < 600 : false
    icon: "download_for_offline"
    iconSize: 20
    label: qsTr("Descargar temporada")
    onTap: if (root.model) root.model.tap()
}
