#pragma once
// Drawing an object once on a throw-away canvas at scale 1, so that what drawing computes (the
// width of an automatic-width memo) is known before the object is handed on.

namespace vemora {

class TfrxReportComponent;

void frxDrawOnScratchCanvas(TfrxReportComponent* Obj);

}  // namespace vemora
