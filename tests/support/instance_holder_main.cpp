// Claims a data folder as the program does at its start and tells on stdout what came of it:
// "first", then "raised" whenever a later start asks it to come to the front; or "raisedOther"
// or "otherUnreachable", and it ends.
//   palimor_test_instance_holder <folder>
#include "data/single_instance.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

QCoro::Task<> hold(SingleInstance &instance, QString folder)
{
    auto claiming = instance.claim(folder);
    switch (co_await std::move(claiming)) {
    case SingleInstance::Claim::first:
        say("first");
        co_return;
    case SingleInstance::Claim::raisedOther:
        say("raisedOther");
        break;
    case SingleInstance::Claim::otherUnreachable:
        say("otherUnreachable");
        break;
    }
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (argc != 2)
        return 2;
    SingleInstance instance;
    instance.setAnswerTimeout(std::chrono::milliseconds(500));
    QObject::connect(&instance, &SingleInstance::raiseRequested, [] { say("raised"); });
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QTimer::singleShot(0, &app, [&] { (void)hold(instance, folder); });
    return app.exec();
}
