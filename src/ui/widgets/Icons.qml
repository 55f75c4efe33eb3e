pragma Singleton
import QtQuick

// The icon font: glyphs are named by their ligature ("home", "search", "favorite").
QtObject {
    readonly property FontLoader loader: FontLoader {
        source: "qrc:/palimor/fonts/MaterialIcons-Regular.ttf"
    }
    readonly property string family: loader.name
}
