#pragma once
// Property-set streams of compound files: the summary information and the document summary
// information of a workbook. Only the value types the export needs are encoded: 4-byte
// integers (3), code-page strings (30) and file times (64). No code-page property and no
// dictionary are written; strings are 8-bit in the system's ANSI code page.

#include <array>
#include <cstdint>

#include "export/xls/Storage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// A format identifier: 16 bytes written as stored (a GUID in its usual byte order).
using TOlepsFmtId = std::array<uint8_t, 16>;

// F29F85E0-4FF9-1068-AB91-08002B27B3D9
extern const TOlepsFmtId FMTID_SummaryInformation;
// D5CDD502-2E9C-101B-9397-08002B2CF9AE
extern const TOlepsFmtId FMTID_DocSummaryInformation;

enum : uint16_t { VT_I4 = 3, VT_LPSTR = 30, VT_FILETIME = 64 };

// One property: its identifier, its type and, as the stream's content, its value bytes.
class TOlepsProp : public TMemoryStream {
 public:
  TOlepsProp(uint32_t PropId, uint16_t PropType) : PropId(PropId), PropType(PropType) {}

  // A code-page string: byte count + 1 (4 bytes), the bytes, a 0 byte, zeros to a multiple of 4.
  void WriteAnsi(const AnsiString& Str);

  uint32_t PropId;
  uint16_t PropType;
  int32_t Offset = 0;  // position within the set's property area, fixed while flushing
};

class TOlepsPropSet {
 public:
  explicit TOlepsPropSet(const TOlepsFmtId& FmtId) : FmtId(FmtId) {}
  TOlepsPropSet(const TOlepsPropSet&) = delete;
  TOlepsPropSet& operator=(const TOlepsPropSet&) = delete;

  // A new property with an empty value; the caller writes its value bytes.
  TOlepsProp* Add(uint32_t PropId, uint16_t PropType);
  // A code-page string property; an empty text adds nothing and gives nullptr.
  TOlepsProp* AddAnsi(uint32_t PropId, const AnsiString& Str);
  // A FILETIME property: low 4 bytes, then high 4 bytes.
  TOlepsProp* AddTime(uint32_t PropId, uint64_t FileTime);

  // The set: size, count, (identifier, offset) pairs, then the property area.
  void Flush(TStream& Stream);

  TOlepsFmtId FmtId;
  TObjList<TOlepsProp> Props;
  int32_t Offset = 0;  // position within the area of sets, fixed while flushing
};

class TOlepsStream {
 public:
  TOlepsStream() = default;
  TOlepsStream(const TOlepsStream&) = delete;
  TOlepsStream& operator=(const TOlepsStream&) = delete;

  // A new, empty set appended to the stream.
  TOlepsPropSet* Add(const TOlepsFmtId& FmtId);
  // The 28-byte header, one (format identifier, offset) pair per set, then the sets.
  void Flush(TStream& Stream);

  TObjList<TOlepsPropSet> PropSets;
};

}  // namespace vemora
