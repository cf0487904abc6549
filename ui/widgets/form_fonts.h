// The two fonts of the forms, which every window and dialog sets on itself:
// uic sets no pixel sizes, and the forms' sizes are in pixels.
#pragma once

#include <QFont>

// The font of every form: "ＭＳ Ｐゴシック", 12 pixels high (proportional).
[[nodiscard]] QFont FormFont();
// The fixed-pitch font of the report: "ＭＳ ゴシック", 12 pixels high.
[[nodiscard]] QFont FixedPitchFont();
