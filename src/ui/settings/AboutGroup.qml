import QtQuick
import Palimor.Ui

// "Acerca de": the version with the update check, and the formats the program reads.
SettingsGroup {
    id: group

    required property SettingsModel settings

    title: qsTr("Acerca de")
    icon: "info"

    SettingsRow {
        title: qsTr("Versión")
        detail: group.settings.versionText
        PillButton {
            objectName: "checkForUpdates"
            text: qsTr("Buscar actualizaciones")
            busy: group.settings.checking
            enabled: !group.settings.checking
            onTap: group.settings.checkUpdates()
        }
    }
    SettingsRow {
        title: qsTr("Formatos de lista")
        detail: qsTr("M3U · M3U8 · JSON · Enigma2 · Xtream Codes")
    }
    SettingsRow {
        // Shown as it stands in either language.
        title: qsTr("Formatos de vídeo")
        detail: "MKV · MP4 · AVI · MOV · MPEG-TS · HLS · H.264/AVC · H.265/HEVC · VP9 · AV1"
        Icon { name: "check_circle"; size: 22; color: Theme.success }
    }
}
