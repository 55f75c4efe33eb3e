import QtQuick
import Palimor.Ui

// The pill of a series' header that queues every episode of the season on show.
Pill {
    id: root

    property DownloadSeasonButtonModel model: null

    icon: "download_for_offline"
    iconSize: 20
    label: qsTr("Descargar temporada")
    onTap: if (root.model) root.model.tap()
}
