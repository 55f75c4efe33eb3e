import QtQuick
import Palimor.Ui

// "Datos": how often the catalogue is asked for again, the history of the selected playlist and
// the data folder.
SettingsGroup {
    id: group

    required property SettingsModel settings
    required property CacheModel cache

    title: qsTr("Datos")
    icon: "storage"

    SettingsRow {
        title: qsTr("Refrescar el catálogo")
        detail: qsTr("Cada cuánto vuelve a pedir la lista completa al servidor.")
        Stepper {
            objectName: "refreshSetting"
            value: group.settings.cacheMinutesText
            canLower: group.settings.canLowerCacheMinutes
            canRaise: group.settings.canRaiseCacheMinutes
            onLower: group.settings.stepCacheMinutes(-1)
            onRaise: group.settings.stepCacheMinutes(1)
        }
    }
    SettingsRow {
        title: qsTr("Continuar viendo")
        detail: qsTr("Elimina el historial de la lista activa.")
        PillButton {
            objectName: "clearHistory"
            text: qsTr("Borrar historial")
            danger: true
            onTap: group.settings.clearRecents()
        }
    }
    SettingsRow {
        title: qsTr("Carpeta de datos")
        // Shown as it stands in either language.
        detail: qsTr("Catálogo, favoritos e historial. Las contraseñas van al almacén seguro del sistema.")
                + (group.cache.dataFolder !== "" ? "\n" + group.cache.dataFolder : "")
        RoundIconButton {
            visible: group.cache.dataFolder !== ""
            size: 34
            icon: "content_copy"
            toolTip: qsTr("Copiar dirección")
            onTap: group.cache.copyDataFolder()
        }
    }
}
