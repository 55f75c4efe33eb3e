#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

// Several texts in one allocation. A QString may begin anywhere inside the block it refers to, so
// the strings made here share one reference-counted block, each over its own part of it with its
// own terminating NUL. They copy, change (a change detaches as usual) and compare like any QString;
// the block goes with the last string over it. For records that keep a handful of short texts
// each, by the hundred thousand: one allocation and one block header instead of one per text.
class TextBlock
{
public:
    // Room for texts of `units` UTF-16 code units in all, not counting their terminators.
    TextBlock(qsizetype units, int texts);

    // The parts one after another, as one string.
    QString add(QStringView text) { return add({text}); }
    QString add(std::initializer_list<QStringView> parts);

private:
    QStringPrivate m_block; // holds a reference of its own until the block is done
    qsizetype m_used = 0;
};
