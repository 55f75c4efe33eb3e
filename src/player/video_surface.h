#pragma once

#include <QObject>

// What the player page's video view draws: each engine hands out its own kind, and the view that
// knows that kind renders it.
class VideoSurface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoSurface() override = default;
};
