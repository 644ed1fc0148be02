#pragma once
// What a CUPS queue offers (papers, input trays, two-sided printing), read through libcups'
// destination API: Qt lists no trays on Linux and knows nothing of a queue's own options.

#include <map>
#include <string>
#include <utility>

#include "platform/printers/PrinterDevice.h"

namespace vemora {

// The options of the queue; false (and o empty) when CUPS does not know the queue.
bool ReadCupsPrinterOptions(const std::string& queue, TPrinterOptions& o);
// The paper sizes the queue's driver description gives, by paper keyword (the description's own
// names, as Qt reports them as page-size keys): width and length in points. Empty when the queue
// has no description.
std::map<std::string, std::pair<double, double>> ReadCupsPaperDimensions(const std::string& queue);
// The Russian name of a tray keyword of the IPP media-source attribute; empty when the keyword
// is not one of the registered ones.
UnicodeString CupsTrayName(const std::string& keyword);
// The tray code of a media-source keyword: the platform's codes for the trays it names, codes
// from 257 on (counted in Next) for the others.
int16_t CupsTrayCode(const std::string& keyword, int16_t& Next);

}  // namespace vemora
