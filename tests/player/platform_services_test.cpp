#include "player/floating_player_window.h"
#include "player/cast_controller.h"
#include "player/native_channel.h"

#include "support/qt_printers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using test_support::runTask;

namespace {

// A native side that records what it is sent and answers as told.
class FakeNativeSide final : public NativeChannel
{
public:
    enum class Answer { yes, no, nothing, failure };

    explicit FakeNativeSide(Answer answer)
        : m_answer(answer)
    {}

    QCoro::Task<std::optional<bool>> invokeMethod(QString method, QVariantMap arguments) override
    {
        sent.push_back({method, arguments});
        switch (m_answer) {
        case Answer::yes:
            co_return true;
        case Answer::no:
            co_return false;
        case Answer::nothing:
            co_return std::nullopt;
        case Answer::failure:
            break;
        }
        throw std::runtime_error("no activity to put into the window");
    }

    std::vector<std::pair<QString, QVariantMap>> sent;

private:
    Answer m_answer;
};

// Installs a native side for one test and takes it away again.
class NativeSide
{
public:
    explicit NativeSide(FakeNativeSide::Answer answer)
        : side(std::make_shared<FakeNativeSide>(answer))
    {
        FloatingPlayerWindow::setChannel(side);
    }
    ~NativeSide() { FloatingPlayerWindow::setChannel(nullptr); }

    std::shared_ptr<FakeNativeSide> side;
};

TEST(FloatingWindow, IsUnavailableOnTheDesktopAndSendsNothing)
{
    EXPECT_FALSE(runTask(FloatingPlayerWindow::isAvailable()));
    runTask(FloatingPlayerWindow::setAuto(true));
    EXPECT_FALSE(runTask(FloatingPlayerWindow::enter()));
    EXPECT_FALSE(FloatingPlayerWindow::active().value());
    EXPECT_EQ(FloatingPlayerWindow::kChannelName, u"palimor/pip");
}

TEST(FloatingWindow, EnterIsTrueOnlyWhenTheNativeSideSaysSo)
{
    using Answer = FakeNativeSide::Answer;
    const std::vector<std::pair<Answer, bool>> cases{
        {Answer::yes, true}, {Answer::no, false}, {Answer::nothing, false}, {Answer::failure, false}};
    for (const auto &[answer, expected] : cases) {
        SCOPED_TRACE(int(answer));
        const NativeSide native(answer);
        EXPECT_TRUE(runTask(FloatingPlayerWindow::isAvailable()));
        EXPECT_EQ(runTask(FloatingPlayerWindow::enter()), expected);
        ASSERT_EQ(native.side->sent.size(), 1u);
        EXPECT_EQ(native.side->sent[0].first, u"enter"_s);
        EXPECT_TRUE(native.side->sent[0].second.isEmpty());
    }
}

TEST(FloatingWindow, SetAutoSendsTheFlagAndTheAspectRatioAndIgnoresErrors)
{
    for (const bool enabled : {true, false}) {
        const NativeSide native(FakeNativeSide::Answer::failure);
        EXPECT_NO_THROW(runTask(FloatingPlayerWindow::setAuto(enabled)));
        ASSERT_EQ(native.side->sent.size(), 1u);
        EXPECT_EQ(native.side->sent[0].first, u"setAuto"_s);
        const QVariantMap expected{{u"enabled"_s, enabled}, {u"width"_s, 16}, {u"height"_s, 9}};
        EXPECT_EQ(native.side->sent[0].second, expected);
    }
}

TEST(FloatingWindow, ActiveNotifiesOnlyOnAChange)
{
    ObservableFlag flag;
    int notices = 0;
    QObject::connect(&flag, &ObservableFlag::changed, [&] { ++notices; });
    flag.setValue(false);
    flag.setValue(true);
    flag.setValue(true);
    flag.setValue(false);
    EXPECT_EQ(notices, 2);
}

TEST(CastController, StartsWithoutCastingAndNeverChangesOnTheDesktop)
{
    CastController &cast = CastController::shared();
    EXPECT_EQ(&cast, &CastController::shared());
    int notices = 0;
    const auto connection = QObject::connect(&cast, &CastController::changed, [&] { ++notices; });
    runTask(cast.initialize());
    EXPECT_FALSE(cast.casting());
    EXPECT_EQ(notices, 0);
    QObject::disconnect(connection);
}

} // namespace
