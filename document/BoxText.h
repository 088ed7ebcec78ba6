// How the boxes of the dialogs and panes read their text: one reader per kind of box, shared by
// the frame dialogs, the export options dialog, the material dialog and the control pane.
#pragma once

#include <string>

// The framework's message for an edit box that should hold a number.
inline constexpr int kMsgEnterNumber = 61713;
inline constexpr const char* kTextEnterNumber = "Please enter a number.";

// An integer box as the dialogs exchange it: blanks, an optional sign, digits, blanks. False for
// anything else, for a number beyond the int range, and for a zero not written as "0...".
bool ParseDialogInteger(const std::string& text, int& value);
// A frame box: the leading integer of the text, 0 when it does not start with one; values
// beyond the int range stop at its ends.
int FrameBoxValue(const std::string& text);
// The leading decimal number of a text as the "C" locale reads it, 0 when there is none.
double LeadingNumber(const std::string& text);
// A value box: that number in single precision.
float ValueBoxNumber(const std::string& text);
// The factor box: blanks, a decimal number ("." as the point whatever the locale), blanks. False
// for anything else and for a value beyond the float range.
bool ParseDialogFloat(const std::string& text, float& value);
