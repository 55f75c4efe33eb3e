import QtQuick
import Palimor.Ui

// "Reproducción": autoplay, the live format, the read-ahead, the next-episode notice, the video
// engine, the fallback without encryption and the user agent.
SettingsGroup {
    id: group

    required property SettingsModel settings
    readonly property Item firstControl: autoplay.toggle

    title: qsTr("Reproducción")
    icon: "smart_display"

    SettingsToggle {
        id: autoplay
        objectName: "autoplaySetting"
        title: qsTr("Reproducir al seleccionar")
        detail: qsTr("Al hacer clic en un canal o película empieza de inmediato, sin pulsar play.")
        checked: group.settings.autoplay
        onToggled: (on) => group.settings.setAutoplay(on)
    }
    SettingsRow {
        title: qsTr("Formato de canales en vivo")
        detail: group.settings.liveFormatDetail
        MenuButton {
            objectName: "liveFormatSetting"
            entries: group.settings.liveFormats
            current: group.settings.liveFormat
            onChosen: (value) => group.settings.setLiveFormat(value)
        }
    }
    SettingsRow {
        title: qsTr("Precarga de películas y series")
        detail: qsTr("Segundos de vídeo que se descargan por delante. Más colchón aguanta mejor un proveedor que entrega a tirones, a cambio de tardar algo más en empezar. No se aplica a la TV en vivo.")
        SecondsSlider {
            max: 120
            value: group.settings.vodBufferSeconds
            label: group.settings.vodBufferLabel
            onMoved: (value) => group.settings.setVodBufferSeconds(value)
        }
    }
    SettingsRow {
        title: qsTr("Aviso del capítulo siguiente")
        detail: qsTr("Cuántos segundos antes del final aparece. Los créditos suelen durar entre 30 y 90 segundos: sube el valor si el aviso te sale con la escena aún en marcha.")
        SecondsSlider {
            max: 180
            value: group.settings.nextEpisodeLeadSeconds
            label: group.settings.nextEpisodeLeadLabel
            onMoved: (value) => group.settings.setNextEpisodeLeadSeconds(value)
        }
    }
    SettingsRow {
        title: qsTr("Motor de vídeo")
        // Shown as it stands in either language.
        detail: qsTr("libmpv (FFmpeg), el mismo tipo de motor que VLC: abre MKV, AVI, MP4, MPEG-TS, HLS, H.264/AVC, H.265/HEVC, VP9, AV1, AC3, DTS y subtítulos SRT/ASS. Usa la aceleración por hardware del aparato.")
        Icon { name: "check_circle"; size: 22; color: Theme.success }
    }
    SettingsToggle {
        title: qsTr("Reintentar sin cifrado")
        detail: qsTr("Si el certificado del servidor no es válido, vuelve a intentarlo en http automáticamente. Es lo que resuelve el error «No se pudo establecer una conexión segura con el servidor.»")
        checked: group.settings.allowInsecureFallback
        onToggled: (on) => group.settings.setAllowInsecureFallback(on)
    }
    SettingsRow {
        title: qsTr("User-Agent")
        detail: qsTr("Algunos proveedores solo aceptan peticiones que se identifican como un reproductor conocido.")
        FormField {
            id: agent
            objectName: "userAgentSetting"
            width: 230
            font.pixelSize: 13
            // Taken once, when the page is built; the field keeps what is typed.
            Component.onCompleted: text = group.settings.userAgent
            onSubmitted: group.settings.submitUserAgent(text)
            onActiveFocusChanged: if (!activeFocus) group.settings.leaveUserAgent(text)
        }
    }
}
