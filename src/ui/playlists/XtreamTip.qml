import QtQuick
import Palimor.Ui

// The tip under an address that carries an Xtream login, with the link that converts it.
Rectangle {
    id: tip

    signal convert()

    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Qt.rgba(1, 0.8, 0.1, 0.14)
    border.color: Qt.rgba(1, 0.8, 0.1, 0.4)

    Icon {
        id: bulb
        x: 12
        y: 12
        name: "lightbulb"
        size: 20
        color: Theme.warning
    }
    Column {
        id: column
        anchors.left: bulb.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        spacing: 8
        PlainText {
            width: parent.width
            text: qsTr("Esta dirección lleva credenciales Xtream dentro. Registrándola como cuenta Xtream obtienes categorías, series por temporadas y guía de programación.")
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            font.pixelSize: 12
        }
        Tappable {
            objectName: "convertToXtream"
            width: link.implicitWidth + 8
            height: link.implicitHeight + 6
            radius: 6
            onTap: tip.convert()
            Accessible.role: Accessible.Link
            Accessible.name: link.text
            PlainText {
                id: link
                anchors.centerIn: parent
                text: qsTr("Convertir a Xtream Codes")
                color: Theme.accentText
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }
}
