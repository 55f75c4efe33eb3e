#include "ui/catalog/categories_model.h"

#include "ui_fixture.h"

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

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
    s.open(catalogueOf(
        {{MediaKind::movie, u"Dune"_s, u"c1"_s}, {MediaKind::movie, u"Alien"_s, u"c1"_s},
         {MediaKind::movie, u"Amélie"_s, u"c2"_s}, {MediaKind::live, u"Uno"_s, u"c3"_s}},
        {category(u"c1"_s, u"Ciencia ficción"_s, MediaKind::movie), category(u"c2"_s, u"Comedia"_s, MediaKind::movie),
         category(u"c3"_s, u"Noticias"_s, MediaKind::live)}));
    CategoriesModel model;
    model.setServices(s.services.get());

    s.controller().setSection(AppSection::movies);
    EXPECT_EQ(model.total(), 2);
    EXPECT_EQ(rows(model), (QStringList{u"Todas *"_s, u"Ciencia ficción 2"_s, u"Comedia 1"_s}));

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

    s.controller().setSection(AppSection::favorites);
    EXPECT_EQ(model.total(), 0) << "library sections have no categories";
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
