#include "ui/widgets/media_card_rules_qml.h"

#include "core/models/enums.h"
#include "ui/widgets/media_card_rules.h"

#include <QQmlEngine>

namespace {

bool portrait(int kind)
{
    return kind == int(MediaKind::movie) || kind == int(MediaKind::series);
}

} // namespace

MediaCardRules::MediaCardRules(QObject *parent)
    : QObject(parent)
{}

MediaCardRules *MediaCardRules::create(QQmlEngine *, QJSEngine *)
{
    return new MediaCardRules();
}

QString MediaCardRules::initialsOf(const QString &name) const
{
    return media_card_rules::initialsOf(name);
}

double MediaCardRules::posterHeight(int kind, double width) const
{
    return width * media_card_rules::posterRatio(portrait(kind));
}

QString MediaCardRules::iconOf(int kind) const
{
    return media_card_rules::iconOf(kind);
}

bool MediaCardRules::coversBox(int kind) const
{
    return portrait(kind);
}
