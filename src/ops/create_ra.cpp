// Placeholder until the operation is built.
#include "ops/form1.h"

namespace nodaria {

void TForm1::Button7Click() {}

} // namespace nodaria
