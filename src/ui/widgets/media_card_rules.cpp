#include "ui/widgets/media_card_rules.h"

#include "core/models/enums.h"
#include "ui/widgets/media_card.h"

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
    return media_card::initialsOf(name);
}

double MediaCardRules::posterHeight(int kind, double width) const
{
    return width * media_card::posterRatio(portrait(kind));
}

QString MediaCardRules::iconOf(int kind) const
{
    return media_card::iconOf(kind);
}

bool MediaCardRules::coversBox(int kind) const
{
    return portrait(kind);
}
