#pragma once

class QQmlEngine;
class UiServices;

// Everything a QML engine needs before it shows the program's screens: where the modules are, the
// services its QML reads (EngineServices), the picture provider over the artwork loader, the
// language singleton and retranslation on a change of language. The program and every scene test
// prepare their engine here.
namespace ui_engine {

void prepare(QQmlEngine &engine, UiServices &services);

} // namespace ui_engine
