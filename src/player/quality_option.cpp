/*
 * Builds a quality's menu label from its height and, when positive, its bit rate in megabits with
 * a decimal comma: 4500000 gives "· 4,5 Mb/s".
 */
#include "player/quality_option.h"

#include "core/util/number_format.h"

QString QualityOption::label() const
{
    QString text = QString::number(height) + u'p';
    if (bitrate && *bitrate > 0) {
        text += u" · ";
        text += number_format::fixed(double(*bitrate) / 1'000'000.0, 1, u',');
        text += u" Mb/s";
    }
    return text;
}
