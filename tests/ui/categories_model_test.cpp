/*
 * Checks the category column's model against the controller harness: which rows a catalogue
 * section lists, with their counts and the selection mark, how a filter narrows them, and what
 * happens to rows kept while the column is hidden. Each test opens a catalogue through Screens and
 * gives the model its services with setServices. It then drives the model only through the
 * controller's section changes and the model's own select and setFilter calls. Rows kept while
 * hidden must survive a return to the same section, but go when a new catalogue loads.
 */
#include "ui/catalog/categories_model.h"

#include "ui_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// Flattens the model into one string per row so a whole listing is compared at once: the name,
// then a space and the count only when HasCountRole is true, then " *" on the selected row. A
// selected category named Comedia with one item reads "Comedia 1 *", while "Todas" carries no
// count.
QStringList rows(const CategoriesModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        QString row = model.data(index, CategoriesModel::NameRole).toString();
        if (model.data(index, CategoriesModel::HasCountRole).toBool())
            row += u' ' + model.data(index, CategoriesModel::CountRole).toString();
        if (model.data(index, CategoriesModel::SelectedRole).toBool())
            row += u" *"_s;
        out.append(row);
    }
    return out;
}

TEST(CategoriesModel, RowsCountsSelectionAndFilter)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    s.open(catalogueOf({{MediaKind::movie, u"Dune"_s, u"c1"_s},
                        {MediaKind::movie, u"Alien"_s, u"c1"_s},
                        {MediaKind::movie, u"Amélie"_s, u"c2"_s},
                        {MediaKind::live, u"Uno"_s, u"c3"_s}},
                       {category(u"c1"_s, u"Ciencia ficción"_s, MediaKind::movie),
                        category(u"c2"_s, u"Comedia"_s, MediaKind::movie),
                        category(u"c3"_s, u"Noticias"_s, MediaKind::live)}));
    CategoriesModel model;
    model.setServices(s.services.get());

    s.controller().setSection(AppSection::movies);
    // The total is two, the number of movie categories, while the listing holds three rows with
    // "Todas" and there are three films.
    EXPECT_EQ(model.total(), 2);
    EXPECT_EQ(rows(model), (QStringList{u"Todas *"_s, u"Ciencia ficción 2"_s, u"Comedia 1"_s}));

    // Selecting a category moves the mark off "Todas" and narrows the controller's visible items
    // to that category's one film.
    model.select(u"c2"_s);
    EXPECT_EQ(rows(model), (QStringList{u"Todas"_s, u"Ciencia ficción 2"_s, u"Comedia 1 *"_s}));
    EXPECT_EQ(s.controller().visible().items.size(), 1);

    // The filter narrows the rows, never the items; "Todas" stays.
    model.setFilter(u"cien"_s);
    EXPECT_EQ(rows(model), (QStringList{u"Todas"_s, u"Ciencia ficción 2"_s}));
    EXPECT_EQ(model.filter(), u"cien"_s);
    EXPECT_EQ(s.controller().visible().items.size(), 1);

    // A section change clears the controller's filter, and the field's text with it.
    s.controller().setSection(AppSection::live);
    EXPECT_EQ(model.filter(), QString());
    EXPECT_EQ(rows(model), (QStringList{u"Todas *"_s, u"Noticias 1"_s}));

    // Beside a section without the column (a library, the home page) it keeps its rows hidden:
    // back in the same section none is removed, inserted or reset.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Each away section is followed straight by live again; the tester set up above fails the test
    // at once on any inconsistent model signal.
    for (const AppSection away : {AppSection::favorites, AppSection::home, AppSection::settings}) {
        SCOPED_TRACE(int(away));
        s.controller().setSection(away);
        s.controller().setSection(AppSection::live);
        EXPECT_EQ(rows(model), (QStringList{u"Todas *"_s, u"Noticias 1"_s}));
    }
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);

    // Another catalogue section shows its own categories.
    s.controller().setSection(AppSection::home);
    s.controller().setSection(AppSection::movies);
    EXPECT_EQ(rows(model), (QStringList{u"Todas *"_s, u"Ciencia ficción 2"_s, u"Comedia 1"_s}));
    s.controller().setSection(AppSection::series);
    // Series has neither items nor categories in this catalogue, so not even the "Todas" row is
    // listed.
    EXPECT_EQ(model.total(), 0) << "a section without categories";
    EXPECT_EQ(model.rowCount(), 0);
}

// A new catalogue loaded while the column is hidden lets the kept rows go.
TEST(CategoriesModel, ANewCatalogueWhileTheColumnIsHiddenLetsItsRowsGo)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    s.open(catalogueOf({{MediaKind::live, u"Uno"_s, u"c3"_s}},
                       {category(u"c3"_s, u"Deportes"_s, MediaKind::live)}));
    CategoriesModel model;
    model.setServices(s.services.get());
    s.controller().setSection(AppSection::live);
    s.controller().setSection(AppSection::home);
    // Two rows are kept while hidden: "Todas" and the one live category.
    ASSERT_EQ(model.rowCount(), 2);

    s.harness.lists.texts.insert(*s.playlist.localFileName, m3u({u"Tres"_s}));
    // The playlist's text is replaced and reloaded; the hidden column then holds no rows instead
    // of keeping the old catalogue's.
    runTask(s.controller().refreshSelected());
    EXPECT_EQ(model.rowCount(), 0);
    s.controller().setSection(AppSection::live);
    EXPECT_EQ(rows(model), (QStringList{u"Todas *"_s, u"Noticias 1"_s}));
}

} // namespace
