// Placeholder until the operation is built.
#include "ops/form1.h"

namespace nodaria {

void TForm1::Button6Click() {}
void TForm1::DeleteDescendantFiles(const std::string&) {}

} // namespace nodaria
