#pragma once
// Input limits of the window's fields, applied once the window is built.

namespace nodaria {

class TForm1;

void ApplyFieldRules(TForm1& form);

} // namespace nodaria
