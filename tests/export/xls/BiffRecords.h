#pragma once
// Reading back what the record writer produced: records split at their headers, and a
// compound file holding a workbook beside its two property sets, as the export writes it.

#include <cstdint>
#include <string>
#include <vector>

#include "export/xls/Biff.h"
#include "export/xls/BiffWorkbook.h"
#include "export/xls/CompoundFile.h"
#include "export/xls/PropertySets.h"
#include "platform/rtl/Streams.h"

namespace vemora::testing_tools {

struct TRec {
  uint16_t Id;
  std::string Data;
  size_t Offset;
};

inline uint16_t Le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
inline uint32_t Le32(const std::string& b, size_t at) { return uint32_t(Le16(b, at)) | uint32_t(Le16(b, at + 2)) << 16; }

inline std::vector<TRec> SplitRecords(const std::string& bytes) {
  std::vector<TRec> out;
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const uint16_t id = Le16(bytes, at);
    const uint16_t size = Le16(bytes, at + 2);
    out.push_back({id, bytes.substr(at + 4, size), at});
    at += 4 + size;
  }
  return out;
}

inline std::string StreamBytes(TBiffStream& stream) {
  TMemoryStream out;
  stream.SaveToStream(out);
  return out.DataString();
}

inline std::vector<TRec> WorkbookRecords(TBiffWorkbook& wb, bool cached = false) {
  TBiffStream stream(cached);
  wb.Flush(stream);
  return SplitRecords(StreamBytes(stream));
}

// The file the export writes: "Workbook" and the two property-set streams.
inline std::string PackWorkbook(TBiffWorkbook& wb, bool cached = false) {
  TBiffStream stream(cached);
  wb.Flush(stream);
  TCbffDocument doc;
  TCbffDir* book = doc.Root->Add(u"Workbook");
  stream.SaveToStream(book->Stream);
  TOlepsStream summary;
  TOlepsPropSet* s = summary.Add(FMTID_SummaryInformation);
  s->AddAnsi(2, "Cable trays");
  s->AddAnsi(4, "Vemora user");
  s->AddAnsi(18, "Vemora");
  s->AddTime(12, 133500000000000000ull);
  TOlepsStream docSummary;
  TOlepsPropSet* d = docSummary.Add(FMTID_DocSummaryInformation);
  d->AddAnsi(15, "Torvel");
  summary.Flush(doc.Root->Add(u"\x05SummaryInformation")->Stream);
  docSummary.Flush(doc.Root->Add(u"\x05" u"DocumentSummaryInformation")->Stream);
  TMemoryStream out;
  doc.Flush(out);
  return out.DataString();
}

}  // namespace vemora::testing_tools
