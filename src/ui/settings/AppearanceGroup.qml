import QtQuick
import Palimor.Ui

// "Apariencia": the theme, the dark palette, the rating scale, the language and the signal meter.
SettingsGroup {
    id: group

    required property SettingsModel settings

    title: qsTr("Apariencia")
    icon: "brush"

    SettingsRow {
        title: qsTr("Tema")
        detail: qsTr("«Automático» sigue el ajuste del sistema.")
        Segments {
            objectName: "themeSetting"
            entries: group.settings.appearances
            current: group.settings.appearance
            onChosen: (value) => group.settings.setAppearance(value)
        }
    }
    SettingsRow {
        title: qsTr("Colores del modo oscuro")
        detail: qsTr("Noche, como el icono de Palimor, o negro puro, como Netflix.")
        Segments {
            objectName: "paletteSetting"
            entries: group.settings.darkPalettes
            current: group.settings.darkPalette
            onChosen: (value) => group.settings.setDarkPalette(value)
        }
    }
    SettingsRow {
        title: qsTr("Calificación")
        detail: qsTr("Cómo se enseña la nota de TMDB en las fichas: sobre 10 o en cinco estrellas.")
        Segments {
            entries: group.settings.ratingScales
            current: group.settings.ratingScale
            onChosen: (value) => group.settings.setRatingScale(value)
        }
    }
    SettingsRow {
        title: qsTr("Idioma")
        detail: group.settings.languageDetail
        Segments {
            objectName: "languageSetting"
            entries: group.settings.languages
            current: group.settings.language
            onChosen: (value) => group.settings.setLanguage(value)
        }
    }
    SettingsToggle {
        title: qsTr("Medidor de señal sobre el vídeo")
        detail: qsTr("Barras de nivel y caudal en la barra del reproductor.")
        checked: group.settings.showSignalMeter
        onToggled: (on) => group.settings.setShowSignalMeter(on)
    }
}
