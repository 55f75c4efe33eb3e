#pragma once

#include <QList>

class QQmlComponent;
class QQmlEngine;
class UiServices;

// Everything a QML engine needs before it shows the program's screens: where the modules are, the
// services its QML reads (EngineServices), the picture provider over the artwork loader, the
// language singleton and retranslation on a change of language. The program and every scene test
// prepare their engine here.
namespace ui_engine {

void prepare(QQmlEngine &engine, UiServices &services);

// Compiles, on the engine's loading thread, the components that pages make only once their data is
// there and whose modules are heavy to load (the blur of a backdrop, with the effects' plug-in and
// QML types), so that the first of them costs the event loop only its making. The components are
// the engine's children and stay compiled for as long as it lives; they are returned while they
// load.
QList<QQmlComponent *> compileAhead(QQmlEngine &engine);

} // namespace ui_engine
