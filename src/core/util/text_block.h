#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>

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

    // How many code units are still free, terminators included.
    qsizetype room() const;

private:
    QStringPrivate m_block; // holds a reference of its own until the block is done
    qsizetype m_used = 0;
};

// Blocks for the texts of many records made one after another (the entries of a list as it is
// read): the texts of a dozen records or so share one allocation of 8 KB, so that a record costs
// neither an allocation nor an allocator's rounding of its own. A record's texts all go to
// one block. A record larger than a quarter of a block gets a block of its own, which goes as
// soon as its texts do. Any text keeps its whole block: for records that are kept, or dropped,
// together.
class TextArena
{
public:
    // The block to add the texts of one record to: `units` code units in all, in `texts` texts.
    TextBlock &room(qsizetype units, int texts);

private:
    std::optional<TextBlock> m_shared;
    std::optional<TextBlock> m_own;
};
