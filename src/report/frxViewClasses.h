#pragma once
// Start-up registration of the view classes: the views, frame and highlight that the report unit
// enters in the class registry for lookup by name, the check box and the dot-matrix objects that
// their units enter in the object-class registry. Idempotent; call it once before templates are
// read (registries are filled on first use, never by static initialisers, which the linker drops
// from static libraries).

namespace vemora {

void frxRegisterViewClasses();

}  // namespace vemora
