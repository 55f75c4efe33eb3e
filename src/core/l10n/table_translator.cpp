#include "core/l10n/table_translator.h"

#include "core/l10n/localized.h"
#include "core/l10n/text_table.h"

QString TableTranslator::translate(const char *context, const char *sourceText, const char *disambiguation,
                                   int n) const
{
    // A null answer lets the next translator, or the source text itself, through.
    if (sourceText == nullptr || !Localized::usesEnglish())
        return {};
    const QString source = QString::fromUtf8(sourceText);
    const QStringView english = text_table::english(source);
    if (english.isNull())
        return {};
    return QString::fromRawData(english.data(), english.size());
}
