#pragma once

#include <QTranslator>

// Serves the text table to QCoreApplication::translate(), and so to qsTr() in QML: the Spanish
// source text is the key, whatever the context. Installed once by the application; it answers
// only while the interface uses English, so Spanish texts come through untouched.
class TableTranslator : public QTranslator
{
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
