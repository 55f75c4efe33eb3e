#include "ui/widgets/shared_pictures.h"

#include <QMutexLocker>

QImage SharedPictures::get(const QString &key, const std::function<QImage()> &paint)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (const auto found = m_pictures.constFind(key); found != m_pictures.cend())
            return *found;
    }
    QImage image = paint();
    const qsizetype size = image.sizeInBytes();
    if (size > m_mostBytes)
        return image;
    const QMutexLocker lock(&m_mutex);
    if (m_pictures.contains(key))
        return image; // painted on another thread meanwhile
    // The initials of a long list without pictures could pile up: past the limit the pictures
    // start again.
    if (m_bytes + size > m_mostBytes) {
        m_pictures.clear();
        m_bytes = 0;
    }
    m_pictures.insert(key, image);
    m_bytes += size;
    return image;
}

qsizetype SharedPictures::bytes() const
{
    const QMutexLocker lock(&m_mutex);
    return m_bytes;
}
