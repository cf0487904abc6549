// The change direction's buttons: their captions follow SignFlag, and a click
// flips it. Nothing of Qt: the operations are templates that reach their
// buttons only through the customisation functions described below.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/facade/sign_flag.h"

namespace quarnel {

// The sign captions, indexed by SignFlag: "+" (increase) at 0, "-"
// (decrease) at 1; each a one-character zero-terminated text.
inline constexpr char kSignCaptions[2][2] = {"+", "-"};

// A button type B is usable with UpdateSignCaptions and ToggleSign when these
// two functions can be called on it unqualified, found by argument-dependent
// lookup (for QPushButton/QToolButton: in the global namespace):
//
//   std::string ButtonCaption(const B& button);        // the caption's bytes
//   void SetButtonCaption(B& button, std::string_view caption);
//
// The main window wraps both operations as functions without arguments that
// reach Button4 (left of Edit3) and Button5 (left of Edit4) through Form1.

// Sets Button5's caption to the sign caption of SignFlag, then reads Button5's
// caption back and gives Button4 the same. SignFlag is always 0 or 1; any
// other value is read as 1 rather than indexing past the table.
template <typename Button4, typename Button5>
void UpdateSignCaptions(Button4& button4, Button5& button5)
{
    SetButtonCaption(button5, std::string_view(kSignCaptions[SignFlag == 0 ? 0 : 1]));
    const std::string caption = ButtonCaption(std::as_const(button5));
    SetButtonCaption(button4, std::string_view(caption));
}

// Flips SignFlag (to 1 if it is 0, to 0 otherwise) and updates both captions.
template <typename Button4, typename Button5>
void ToggleSign(Button4& button4, Button5& button5)
{
    SignFlag = SignFlag == 0 ? 1 : 0;
    UpdateSignCaptions(button4, button5);
}

}  // namespace quarnel
