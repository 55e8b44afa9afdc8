#pragma once
// Names for assistive technology: each input named after its label (which becomes its buddy),
// the tree named "Registry", the main window announced as a window, and each input's rule.

namespace nodaria {

class TForm1;

void ApplyAccessibility(TForm1& form);

// The rules the input fields follow, as their tooltips and descriptions state them.
inline constexpr const char* kArcRule = "Digits only, no leading zero";
inline constexpr const char* kIdentifierRule =
    "Letters, digits and hyphens, starting with a small letter";
inline constexpr const char* kRaNameRule = "Capital letters and hyphens";

} // namespace nodaria
