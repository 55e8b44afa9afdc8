// Placeholder until the operation is built.
#include "ops/form1.h"

namespace nodaria {

bool IsValidAsn1Identifier(const std::string&) { return false; }
std::string TForm1::FirstAsn1Id() { return {}; }
void TForm1::RefreshOidCaption() {}
void TForm1::Button1Click() {}
void TForm1::Button3Click() {}
void TForm1::CheckBox1Click() {}

} // namespace nodaria
