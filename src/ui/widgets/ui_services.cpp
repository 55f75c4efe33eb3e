#include "ui/widgets/ui_services.h"

#include "ui/widgets/item_opener.h"

UiServices::UiServices(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_opener(new ItemOpener(this))
{}
