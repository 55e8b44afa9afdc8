// Placeholder until the operation is built.
#include "ops/form1.h"

namespace nodaria {

bool IsValidArcNumber(const std::string&) { return false; }
void TForm1::Button4Click() {}

} // namespace nodaria
