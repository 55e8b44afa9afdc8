#include "ui/field_rules.h"

#include "ops/form1.h"

namespace nodaria {

// No limits yet.
void ApplyFieldRules(TForm1&) {}

} // namespace nodaria
