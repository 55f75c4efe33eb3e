#pragma once

// The screen class a window lays its pages out for. The program runs on desktops only, so its
// window always gives `desktop`; the value exists so that the screens which size themselves by
// it read it from one place rather than assume it.
enum class FormFactor { phone, desktop };
