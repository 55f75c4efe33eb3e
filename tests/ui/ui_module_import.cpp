// The screens' QML module is a static plugin: imported once for the whole test executable.
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)
