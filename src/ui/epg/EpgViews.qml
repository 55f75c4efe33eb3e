pragma Singleton
import QtQuick
import Palimor.Ui

// Guide views opened from code.
QtObject {
    // Made from its file when first needed: a type of this module named here would make the
    // module depend on itself.
    property Component sheet: null

    // Opens the guide sheet of a channel over the window of `context`. Returns the sheet; its
    // finished() tells when it closed.
    function showChannelGuide(context, playlistId, streamId, title) {
        // The window's top item, so the sheet rises from the bottom of the whole window.
        let parentItem = context
        while (parentItem && parentItem.parent)
            parentItem = parentItem.parent
        if (!sheet)
            sheet = Qt.createComponent("ChannelGuideSheet.qml")
        const opened = sheet.createObject(parentItem, {
            playlistId: playlistId,
            streamId: streamId,
            title: title
        })
        if (opened)
            opened.open()
        return opened
    }
}
