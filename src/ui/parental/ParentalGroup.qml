import QtQuick
import Palimor.Ui

// "Control parental": the PIN protection and, once a PIN exists, what it hides, the system lock,
// the state of the lock and the PIN itself. Whatever opens or removes asks for the PIN first.
SettingsGroup {
    id: group

    required property ParentalModel parental
    required property PinPrompt pinPrompt
    required property PinSetup pinSetup
    required property BlockedCategories blockedCategories

    title: qsTr("Control parental")
    icon: "shield"

    SettingsRow {
        id: protection
        objectName: "protectionRow"
        title: qsTr("Protección con PIN")
        detail: group.parental.pinDetail
        Row {
        Toggle {
            objectName: "parentalControl"
            visible: group.parental.hasPin
            checked: group.parental.enabled
            onToggled: (on) => {
                if (on) {
                    group.parental.switchOn()
                    return
                }
                group.pinPrompt.ask(qsTr("Apagar el control parental"),
                                    qsTr("Teclea el PIN para dejar de esconder contenido."),
                                    (right) => { if (right) group.parental.switchOff() })
            }
        }
        PillButton {
            objectName: "setUpPin"
            visible: !group.parental.hasPin
            text: qsTr("Configurar…")
            onTap: group.pinSetup.show(null)
        }
        }
    }
    SettingsToggle {
        visible: group.parental.hasPin
        title: qsTr("Ocultar contenido para adultos")
        detail: qsTr("Esconde las categorías y los títulos que el proveedor marca con XXX, +18, Adultos y similares. No es infalible: depende de cómo los nombre tu lista.")
        checked: group.parental.hideAdult
        onToggled: (on) => group.parental.setHideAdult(on)
    }
    SettingsRow {
        visible: group.parental.hasPin
        title: qsTr("Categorías bloqueadas")
        detail: group.parental.blockedDetail
        PillButton {
            objectName: "chooseCategories"
            text: qsTr("Elegir…")
            onTap: group.blockedCategories.show()
        }
    }
    SettingsToggle {
        visible: group.parental.hasPin
        title: qsTr("Pedir el PIN para entrar en Sistema")
        detail: qsTr("Sistema es donde están tus listas y estos ajustes. Con esto activo, nadie los cambia sin el PIN.")
        checked: group.parental.lockSystem
        onToggled: (on) => group.parental.setLockSystem(on)
    }
    SettingsRow {
        objectName: "statusRow"
        visible: group.parental.hasPin
        title: qsTr("Estado")
        detail: group.parental.statusText
        Row {
        PillButton {
            objectName: "unlock"
            visible: group.parental.statusAction === ParentalModel.UnlockAction
            text: qsTr("Desbloquear…")
            onTap: group.pinPrompt.ask(qsTr("Desbloquear"),
                                       qsTr("Se mostrará todo el contenido hasta que cierres la app."),
                                       (right) => { if (right) group.parental.unlock() })
        }
        PillButton {
            objectName: "lockNow"
            visible: group.parental.statusAction === ParentalModel.LockAction
            text: qsTr("Bloquear ahora")
            onTap: group.parental.lockNow()
        }
        }
    }
    SettingsRow {
        visible: group.parental.hasPin
        title: qsTr("PIN")
        detail: qsTr("Cámbialo cuando quieras. Para quitarlo hay que teclear el actual.")
        Row {
            spacing: 8
            PillButton {
                objectName: "changePin"
                text: qsTr("Cambiar…")
                onTap: group.pinPrompt.ask(qsTr("Cambiar el PIN"),
                                           qsTr("Teclea el PIN actual para poder elegir uno nuevo."),
                                           (right) => { if (right) group.pinSetup.show(null) })
            }
            PillButton {
                objectName: "removePin"
                text: qsTr("Quitar…")
                danger: true
                onTap: group.pinPrompt.ask(qsTr("Quitar el PIN"),
                                           qsTr("Se borrará del almacén seguro del sistema y el control parental quedará apagado."),
                                           (right) => { if (right) group.parental.removePin() })
            }
        }
    }
}
