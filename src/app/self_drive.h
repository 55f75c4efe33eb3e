#pragma once

#include <QCoroTask>

class QQmlApplicationEngine;
class QQuickWindow;
class UiServices;

// A walk through the program's pages for the test of the installed program, asked for by the
// environment (PALIMOR_SELF_DRIVE=1) and offered to no user. It shows every section, a title page
// and the player when the catalogue has a film and a channel, the playlist editor and the file
// dialog, each until it has been drawn, then says so in one line on the standard error and leaves
// the program running for the test to look at.
namespace self_drive {

bool requested();

// Drives the application window once its shell is on screen.
QCoro::Task<> drive(QQuickWindow &window, UiServices &services);

// Says what the start-up failure screen shows, once it has been drawn.
QCoro::Task<> reportFailure(QQmlApplicationEngine &engine);

} // namespace self_drive
