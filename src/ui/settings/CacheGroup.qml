pragma ComponentBehavior: Bound
import QtQuick
import Palimor.Ui

// "Caché": what the caches take, the artwork limit, the automatic cleaning and the cleanings on
// demand.
SettingsGroup {
    id: group

    required property CacheModel cache
    readonly property var colours: [Theme.accent, Theme.withOpacity(Theme.accent, 0.5),
                                    Theme.withOpacity(Theme.hint, 0.55)]

    title: qsTr("Caché")
    icon: "sd_card"

    Item {
        width: parent ? parent.width : 0
        implicitHeight: usage.implicitHeight + 16 + 28
        Column {
            id: usage
            x: 16
            y: 22
            width: parent.width - 32
            spacing: 10
            Item {
                width: parent.width
                height: total.implicitHeight
                PlainText {
                    text: qsTr("Almacenado en caché")
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                PlainText {
                    id: total
                    objectName: "cacheUse"
                    anchors.right: parent.right
                    text: group.cache.usageText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            Item {
                width: parent.width
                height: 8
                // The whole bar is the limit; the segments fill the part the caches take of it.
                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: Theme.withOpacity(Theme.hint, 0.18)
                }
                Row {
                    id: used
                    height: parent.height
                    width: Math.max(8, parent.width * group.cache.filled / 1000)
                    visible: group.cache.weights.length > 0
                    clip: true
                    Repeater {
                        model: group.cache.weights
                        delegate: Rectangle {
                            required property int modelData
                            required property int index
                            width: used.width * modelData / 1000
                            height: 8
                            radius: 4
                            color: group.colours[index]
                        }
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 16
                Repeater {
                    model: group.cache.legend
                    delegate: Row {
                        id: entry
                        required property string modelData
                        required property int index
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10
                            height: 10
                            radius: 3
                            color: group.colours[entry.index]
                        }
                        PlainText {
                            text: entry.modelData
                            color: Theme.hint
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
    }
    SettingsRow {
        title: qsTr("Límite de caché")
        detail: qsTr("Máximo que pueden ocupar las carátulas y los datos de títulos. Al pasarse, se borran primero las carátulas más antiguas. El catálogo no se recorta solo.")
        Stepper {
            objectName: "cacheLimit"
            value: group.cache.limitText
            canLower: group.cache.canLowerLimit
            canRaise: group.cache.canRaiseLimit
            onLower: group.cache.stepLimit(-1)
            onRaise: group.cache.stepLimit(1)
        }
    }
    SettingsRow {
        title: qsTr("Liberar automáticamente")
        detail: group.cache.autoDetail
        MenuButton {
            entries: group.cache.intervals
            current: group.cache.interval
            onChosen: (value) => group.cache.setInterval(value)
        }
    }
    SettingsRow {
        title: qsTr("Limpiar ahora")
        detail: qsTr("Las carátulas y los datos de títulos se vuelven a bajar solos. El catálogo se vuelve a pedir al servidor. Tus descargas no se tocan.")
        MenuButton {
            objectName: "clearCache"
            title: qsTr("Limpiar…")
            flat: true
            entries: [
                { value: CacheModel.Artwork, label: qsTr("Carátulas") },
                { value: CacheModel.Catalogue, label: qsTr("Catálogo"), danger: true },
                { value: CacheModel.Everything, label: qsTr("Todo"), danger: true }
            ]
            onChosen: (value) => group.cache.clean(value)
        }
    }
}
