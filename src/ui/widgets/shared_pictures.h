#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

#include <functional>

// Pictures painted once and shared by key, held to a number of bytes whatever their content
// makes of them: past the limit the pictures start again, and a picture larger than the limit
// on its own is handed out without being kept. Safe on any thread (cards paint on the render
// threads).
class SharedPictures
{
public:
    explicit SharedPictures(qsizetype mostBytes)
        : m_mostBytes(mostBytes)
    {}

    // The picture of `key`, painted by `paint` when it is not held.
    QImage get(const QString &key, const std::function<QImage()> &paint);

    qsizetype bytes() const;

private:
    const qsizetype m_mostBytes;
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_pictures;
    qsizetype m_bytes = 0;
};
