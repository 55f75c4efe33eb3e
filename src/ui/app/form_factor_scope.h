#pragma once

#include "core/platform/form_factor.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

// The form factors as QML sees them: FormFactor.Phone and FormFactor.Desktop.
namespace FormFactorEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(FormFactor)

enum Value {
    Phone = int(FormFactor::phone),
    Desktop = int(FormFactor::desktop),
};
Q_ENUM_NS(Value)

} // namespace FormFactorEnum

// The form factor of a part of the window, as an attached property. Setting
// `FormFactorScope.formFactor` on an item (or on the window) makes it a scope for everything
// below it; reading it anywhere gives the value of the nearest scope above, the item's own
// included, and desktop where there is none. A reader is told of a change only when the value
// it reads differs from the one before.
class FormFactorScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FormFactorScope is an attached property")
    QML_ATTACHED(FormFactorScope)

    Q_PROPERTY(FormFactorEnum::Value formFactor READ formFactor WRITE setFormFactor RESET resetFormFactor
                   NOTIFY formFactorChanged)
    Q_PROPERTY(bool desktop READ desktop NOTIFY formFactorChanged)

public:
    explicit FormFactorScope(QObject *attachee);
    ~FormFactorScope() override;

    static FormFactorScope *qmlAttachedProperties(QObject *object);

    FormFactorEnum::Value formFactor() const { return FormFactorEnum::Value(m_value); }
    void setFormFactor(FormFactorEnum::Value value);
    void resetFormFactor();
    bool desktop() const { return m_value == FormFactor::desktop; }

    // The value that holds at `object`: that of the nearest scope from it up.
    static FormFactor of(QObject *object);

Q_SIGNALS:
    void formFactorChanged();

private:
    void follow();
    static std::optional<FormFactor> ownOf(QObject *object);
    static QObject *above(QObject *object);

    QPointer<QObject> m_attachee;
    std::optional<FormFactor> m_own;
    FormFactor m_value = FormFactor::desktop;
};
