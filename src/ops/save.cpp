// Placeholder until the operation is built.
#include "ops/form1.h"

namespace nodaria {

void TForm1::Button2Click() {}
void TForm1::Button9Click() {}

} // namespace nodaria
