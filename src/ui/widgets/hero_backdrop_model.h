#pragma once

#include "ui/base/services_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The picture layer behind the header of a title page or the home page's hero, in a box of the
// given size: a real backdrop (`wide`) at 16:9, a poster standing in for one at 2:3, blurred and
// dimmed, each at most as high as the box and lowered into it by a share of the room left.
class HeroBackdropModel : public ServicesModel
{
    Q_OBJECT
    QML_ELEMENT

    // The picture's address; empty for none.
    Q_PROPERTY(QString uri READ uri WRITE setUri NOTIFY uriChanged)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY wideChanged)
    Q_PROPERTY(double boxWidth READ boxWidth WRITE setBoxWidth NOTIFY geometryChanged)
    Q_PROPERTY(double boxHeight READ boxHeight WRITE setBoxHeight NOTIFY geometryChanged)
    Q_PROPERTY(double pictureHeight READ pictureHeight NOTIFY geometryChanged)
    Q_PROPERTY(double pictureY READ pictureY NOTIFY geometryChanged)
    // The image source of the picture; empty without an address.
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool blurred READ blurred NOTIFY wideChanged)
    Q_PROPERTY(double pictureOpacity READ pictureOpacity NOTIFY wideChanged)
    // The standard deviation of the blur of a stand-in, in logical pixels.
    Q_PROPERTY(double blurSigma READ blurSigma CONSTANT)

public:
    static constexpr double kBlurSigma = 10;
    static constexpr double kStandInOpacity = 0.75;

    explicit HeroBackdropModel(QObject *parent = nullptr);

    // The picture's height in a box of `width` × `height`.
    static double pictureHeight(double width, double height, bool wide);
    // How far the picture is lowered from the top of the box.
    static double pictureY(double width, double height, bool wide);

    const QString &uri() const { return m_uri; }
    void setUri(const QString &uri);
    bool wide() const { return m_wide; }
    void setWide(bool wide);
    double boxWidth() const { return m_width; }
    void setBoxWidth(double width);
    double boxHeight() const { return m_height; }
    void setBoxHeight(double height);

    double pictureHeight() const { return pictureHeight(m_width, m_height, m_wide); }
    double pictureY() const { return pictureY(m_width, m_height, m_wide); }
    QString source() const { return m_source; }
    bool blurred() const { return !m_wide; }
    double pictureOpacity() const { return m_wide ? 1.0 : kStandInOpacity; }
    double blurSigma() const { return kBlurSigma; }

Q_SIGNALS:
    void uriChanged();
    void wideChanged();
    void geometryChanged();
    void sourceChanged();

private:
    void useServices(UiServices *services) override;
    void updateSource();

    QString m_uri;
    bool m_wide = true;
    double m_width = 0;
    double m_height = 0;
    QString m_source;
};
