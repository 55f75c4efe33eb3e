// The parental group, the PIN question, the PIN setup and the blocked categories.
#include "ui/parental/blocked_categories_model.h"
#include "ui/parental/parental_model.h"
#include "ui/parental/pin_prompt_model.h"
#include "ui/parental/pin_setup_model.h"

#include "ui_fixture.h"

#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;
using test_support::waitUntil;

namespace {

// The catalogue has two live channels and a movie, each tied to a category id. Four categories are
// given: three for live ("Películas de acción" holds no item) and one for movies. All three dialog
// models share one services object.
struct Parental : ::testing::Test
{
    void SetUp() override
    {
        screens.open(catalogueOf({{MediaKind::live, u"Canal uno"_s, u"l1"_s},
                                  {MediaKind::live, u"Canal XXX"_s, u"l2"_s},
                                  {MediaKind::movie, u"Película"_s, u"m1"_s}},
                                 {category(u"l1"_s, u"Noticias"_s, MediaKind::live),
                                  category(u"l2"_s, u"Adultos"_s, MediaKind::live),
                                  category(u"l3"_s, u"Películas de acción"_s, MediaKind::live),
                                  category(u"m1"_s, u"Cine"_s, MediaKind::movie)}));
        // Waits for pending work before storing the language and handing out the services.
        screens.harness.waitIdle();
        screens.storeLanguage(AppLanguage::spanish);
        parental.setServices(screens.services.get());
        prompt.setServices(screens.services.get());
        setup.setServices(screens.services.get());
    }
    // Lets pending work finish before the fixture's members are destroyed.
    void TearDown() override { screens.harness.waitIdle(); }

    // Sets a PIN through the setup dialog.
    void savePin(const QString &pin)
    {
        // The spy is made before save, so an acceptance signalled before the wait starts is still
        // counted.
        QSignalSpy accepted(&setup, &PinSetupModel::accepted);
        setup.begin();
        setup.setPin(pin);
        setup.setRepeat(pin);
        setup.save();
        ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; }));
    }

    // Answers a PIN question; true when it was accepted.
    bool answer(const QString &pin)
    {
        // Returns true only when the prompt signals acceptance exactly once. It waits for the
        // check to end first, so a rejection is not mistaken for a check still running.
        QSignalSpy accepted(&prompt, &PinPromptModel::accepted);
        prompt.begin();
        prompt.setPin(pin);
        prompt.check();
        EXPECT_TRUE(waitUntil([&] { return !prompt.checking(); }));
        return accepted.count() == 1;
    }

    // Declared before screens and the models, so the language is set before they are built and
    // restored after they are gone.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    ParentalModel parental;
    PinPromptModel prompt;
    PinSetupModel setup;
};

TEST(PinRules, DigitsOnlyAndAtMostEight)
{
    // Non-digits are dropped and the result is cut to 8 digits; digits of other scripts are
    // dropped too, leaving an empty string.
    EXPECT_EQ(PinPromptModel::pinDigits(u"12a3"_s), u"123"_s);
    EXPECT_EQ(PinPromptModel::pinDigits(u"123456789"_s), u"12345678"_s);
    EXPECT_EQ(PinPromptModel::pinDigits(u"١٢٣٤"_s), QString()) << "only the digits 0 to 9";
}

TEST_F(Parental, SaveNeedsFourToEightDigitsTypedTwice)
{
    struct Case
    {
        QString pin, repeat;
        bool valid;
    };
    // "123456789" is cut to "12345678" as it is typed, so it matches an 8-digit repeat and is
    // valid. Empty, three digits or a different repeat are not valid.
    const Case cases[] = {
        {u"1234"_s, u"1243"_s, false},         {u"1234"_s, u"1234"_s, true},
        {u"123"_s, u"123"_s, false},           {u"12345678"_s, u"12345678"_s, true},
        {u"123456789"_s, u"12345678"_s, true}, {u""_s, u""_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pin.toStdString() + " / " + c.repeat.toStdString());
        setup.begin();
        setup.setPin(c.pin);
        setup.setRepeat(c.repeat);
        EXPECT_EQ(setup.valid(), c.valid);
    }
}

// While "Guardar" is disabled the dialog says why, in the user's words.
TEST_F(Parental, SaveSaysWhyItIsDisabled)
{
    struct Case
    {
        QString pin, repeat;
        const char16_t *reason;
    };
    // Only one reason shows at a time: length first, then a missing or still partial repeat ("12"
    // for "1234"), then a mismatch. A repeat longer than the PIN ("12345") counts as a mismatch,
    // not as partial.
    const Case cases[] = {
        {u""_s, u""_s, u""},
        {u"12"_s, u""_s, u"El PIN necesita al menos 4 cifras."},
        {u"12"_s, u"12"_s, u"El PIN necesita al menos 4 cifras."},
        {u"1234"_s, u""_s, u"Repite el PIN en el segundo campo para guardarlo."},
        {u"1234"_s, u"12"_s, u"Repite el PIN en el segundo campo para guardarlo."},
        {u"1234"_s, u"13"_s, u"Los dos PIN no coinciden."},
        {u"1234"_s, u"12345"_s, u"Los dos PIN no coinciden."},
        {u"1234"_s, u"1234"_s, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pin.toStdString() + " / " + c.repeat.toStdString());
        setup.begin();
        setup.setPin(c.pin);
        setup.setRepeat(c.repeat);
        EXPECT_EQ(setup.reason(), QString::fromUtf16(c.reason));
        // No reason shows exactly when the form is valid or both fields are empty.
        EXPECT_EQ(setup.reason().isEmpty(), setup.valid() || (c.pin.isEmpty() && c.repeat.isEmpty()));
    }
    QSignalSpy changed(&setup, &PinSetupModel::formChanged);
    // Changing the stored language rebuilds the reason. The last case left "1234"/"1234", so it
    // stays empty until a mismatched repeat brings the English text.
    screens.storeLanguage(AppLanguage::english);
    EXPECT_GE(changed.count(), 1) << "the reason follows the language";
    EXPECT_EQ(setup.reason(), QString());
    setup.setRepeat(u"4321"_s);
    EXPECT_EQ(setup.reason(), u"The two PINs don't match."_s);
}

// Without the secure store and with parental control off, nobody can say a PIN was ever set:
// the group offers no PIN to change or remove and says why no PIN can be made now.
TEST_F(Parental, AnUnreadableStoreWithParentalControlOffOffersNoPinRows)
{
    // The first failing read happens while answering, and only then does the group know the store
    // is unreadable.
    screens.harness.secretBackend->setReadsFailing(true);
    EXPECT_FALSE(answer(u"1234"_s)) << "the store is looked at and found unreadable";
    ASSERT_TRUE(parental.pinUnreadable());
    EXPECT_FALSE(parental.enabled());
    EXPECT_FALSE(parental.hasPin()) << "no rows of a PIN nobody set";
    EXPECT_EQ(parental.pinDetail(),
              u"El almacén seguro del sistema no está disponible: hasta que vuelva, no se "
              u"puede crear ni comprobar un PIN."_s);
}

TEST_F(Parental, SetAskWrongAndRemove)
{
    EXPECT_FALSE(parental.hasPin());
    EXPECT_EQ(parental.pinDetail(), u"Crea un PIN para esconder categorías y proteger los ajustes."_s);

    // Saving a PIN also switches control on and leaves the lock open for the run.
    savePin(u"2468"_s);
    EXPECT_TRUE(parental.hasPin());
    EXPECT_TRUE(parental.enabled()) << "saving a PIN switches parental control on";
    EXPECT_EQ(parental.statusText(),
              u"Desbloqueado para esta sesión. Al cerrar la app se vuelve a bloquear."_s)
        << "and leaves the lock open for the run";
    EXPECT_EQ(parental.statusAction(), ParentalModel::LockAction);
    EXPECT_EQ(
        parental.pinDetail(),
        u"Con el PIN puesto, el contenido bloqueado no aparece ni en el catálogo ni en las búsquedas."_s);

    parental.lockNow();
    // Locking hides one title of the three in the catalogue, and the action becomes unlocking.
    EXPECT_EQ(parental.statusText(), u"Bloqueado. Hay 1 título escondido del catálogo."_s);
    EXPECT_EQ(parental.statusAction(), ParentalModel::UnlockAction);

    // A wrong PIN says so and empties the field; tries are not limited.
    EXPECT_FALSE(answer(u"1111"_s));
    EXPECT_EQ(prompt.error(), u"PIN incorrecto."_s);
    EXPECT_EQ(prompt.pin(), QString());
    // An empty answer is rejected as well, and a later right answer is still accepted.
    EXPECT_FALSE(answer(u""_s));
    EXPECT_TRUE(answer(u"2468"_s));

    // "Desbloquear…" after the right PIN: everything shows at once.
    screens.controller().setSection(AppSection::live);
    // While locked, one live channel of two is visible. Unlocking moves to the settings section,
    // and the live section then shows both.
    ASSERT_EQ(screens.controller().visible().total, 1);
    parental.unlock();
    EXPECT_EQ(screens.controller().section(), AppSection::settings);
    EXPECT_TRUE(screens.controller().parentalUnlocked());
    EXPECT_EQ(parental.statusAction(), ParentalModel::LockAction);
    screens.controller().setSection(AppSection::live);
    EXPECT_EQ(screens.controller().visible().total, 2);

    // "Quitar…" after the right PIN.
    parental.removePin();
    // Removal does not finish at once, so the test waits until the group no longer reports a PIN.
    ASSERT_TRUE(waitUntil([&] { return !parental.hasPin(); }));
    EXPECT_FALSE(parental.enabled());
    EXPECT_EQ(parental.statusText(), u"El control parental está apagado."_s);
    EXPECT_FALSE(answer(u"2468"_s)) << "no PIN is stored any more";
}

TEST_F(Parental, TheSwitchesStoreTheirFieldAndSwitchingOnClosesTheLock)
{
    savePin(u"2468"_s);
    // Each switch writes its field to the settings right away.
    parental.setHideAdult(false);
    EXPECT_FALSE(screens.controller().settings().parental.hideAdult);
    EXPECT_FALSE(parental.hideAdult());
    parental.setLockSystem(false);
    EXPECT_FALSE(screens.controller().settings().parental.lockSystem);

    parental.switchOff();
    EXPECT_FALSE(screens.controller().settings().parental.enabled);
    EXPECT_EQ(parental.statusText(), u"El control parental está apagado."_s);
    EXPECT_EQ(parental.statusAction(), ParentalModel::NoAction);

    parental.setHideAdult(true);
    // Switching on again turns the control active with the lock closed, so the action offered is
    // unlocking.
    parental.switchOn();
    EXPECT_TRUE(screens.controller().settings().parental.enabled);
    EXPECT_TRUE(screens.controller().parentalActive());
    EXPECT_EQ(parental.statusAction(), ParentalModel::UnlockAction);
}

TEST_F(Parental, BlockedCategoriesByKindAndFilter)
{
    savePin(u"2468"_s);
    BlockedCategoriesModel blocked;
    blocked.setServices(screens.services.get());
    // begin lists the live categories first, in catalogue order, including one that holds no item.
    blocked.begin();
    const auto names = [&] {
        QStringList out;
        for (int i = 0; i < blocked.rowCount(); ++i)
            out.append(blocked.data(blocked.index(i), BlockedCategoriesModel::NameRole).toString());
        return out;
    };
    EXPECT_EQ(names(), (QStringList{u"Noticias"_s, u"Adultos"_s, u"Películas de acción"_s}));
    // The filter ignores surrounding spaces, capitals and accents, so "  PELICULAS " and "accion"
    // both find "Películas de acción".
    blocked.setFilter(u"  PELICULAS "_s);
    EXPECT_EQ(names(), QStringList{u"Películas de acción"_s}) << "accents and capitals do not matter";
    blocked.setFilter(u"accion"_s);
    EXPECT_EQ(names(), QStringList{u"Películas de acción"_s});
    blocked.setFilter({});
    blocked.setKind(int(MediaKind::movie));
    EXPECT_EQ(names(), QStringList{u"Cine"_s});
    // No radio category exists, so the list is empty.
    blocked.setKind(int(MediaKind::radio));
    EXPECT_EQ(blocked.count(), 0);

    EXPECT_EQ(parental.blockedDetail(),
              u"Ninguna por ahora. Puedes vetar categorías concretas además del filtro automático."_s);
    QSignalSpy resets(&blocked, &QAbstractItemModel::modelReset);
    // Switching kind may reset the model, so the spy is cleared afterwards to count only what the
    // tick does.
    blocked.setKind(int(MediaKind::live));
    resets.clear();
    // Ticking stores the id in the settings and updates the row in place, without a reset.
    blocked.setBlocked(u"l1"_s, true);
    EXPECT_EQ(screens.controller().settings().parental.blockedCategoryIds, QSet<QString>{u"l1"_s});
    EXPECT_TRUE(blocked.data(blocked.index(0), BlockedCategoriesModel::BlockedRole).toBool());
    EXPECT_EQ(resets.count(), 0) << "a tick leaves the list in place";
    EXPECT_EQ(parental.blockedDetail(), u"1 categoría vetada a mano."_s);
    blocked.setBlocked(u"l1"_s, false);
    EXPECT_TRUE(screens.controller().settings().parental.blockedCategoryIds.isEmpty());
}

TEST(BlockedCategories, WithoutALoadedPlaylistThereIsNothingToShow)
{
    Screens s;
    BlockedCategoriesModel blocked;
    blocked.setServices(s.services.get());
    // With no playlist open, every kind gives an empty list.
    for (const MediaKind kind : enumValues<MediaKind>()) {
        blocked.setKind(int(kind));
        EXPECT_EQ(blocked.count(), 0);
    }
}

// While the secure store cannot be read, parental control stays closed and both the question and
// the group say why in the user's words; a PIN is never set over one that cannot be read.
TEST_F(Parental, AnUnreadableStoreIsNamedNotTakenForAWrongPin)
{
    savePin(u"2468"_s);
    screens.controller().lockParental();
    // The PIN is saved and the lock closed before reads start failing, so a stored PIN exists that
    // cannot be read.
    screens.harness.secretBackend->setReadsFailing(true);

    // The rejection names the store, not a wrong PIN, and the typed PIN is kept. The lock stays
    // closed and the group keeps the rows of the stored PIN.
    EXPECT_FALSE(answer(u"2468"_s));
    EXPECT_EQ(prompt.error(),
              u"El almacén seguro del sistema no está disponible y no se puede comprobar el PIN. "
              u"Desbloquéalo e inténtalo de nuevo."_s);
    EXPECT_EQ(prompt.pin(), u"2468"_s) << "the typed PIN stays for another try";
    EXPECT_TRUE(screens.controller().parentalActive());
    EXPECT_TRUE(parental.pinUnreadable());
    EXPECT_TRUE(parental.hasPin()) << "the rows of a stored PIN stay";
    EXPECT_EQ(parental.pinDetail(),
              u"El almacén seguro del sistema no está disponible: no se puede leer el PIN, "
              u"así que el contenido bloqueado sigue escondido."_s);
    EXPECT_EQ(parental.statusAction(), ParentalModel::UnlockAction);

    setup.begin();
    setup.setPin(u"1357"_s);
    setup.setRepeat(u"1357"_s);
    // Saving over an unreadable PIN fails, and the error names the store.
    setup.save();
    ASSERT_TRUE(waitUntil([&] { return !setup.saving(); }));
    EXPECT_EQ(setup.error(),
              u"No se pudo guardar el PIN: el almacén seguro del sistema no está disponible."_s);

    // The store answers again: the same PIN opens.
    screens.harness.secretBackend->setReadsFailing(false);
    EXPECT_TRUE(answer(u"2468"_s));
    EXPECT_FALSE(parental.pinUnreadable());

    // The store error follows the stored language, so it now comes in English.
    screens.storeLanguage(AppLanguage::english);
    screens.harness.secretBackend->setReadsFailing(true);
    EXPECT_FALSE(answer(u"2468"_s));
    EXPECT_EQ(
        prompt.error(),
        u"The system's secure store is not available, so the PIN cannot be checked. Unlock it and try again."_s);
}

} // namespace
