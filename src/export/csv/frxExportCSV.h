#pragma once
// The CSV export: every grid row of a page becomes one line, every grid object one field,
// fields end with the separator's first character and lines with CR LF. Text is written in the
// ANSI code page (or UTF-8, or converted on to the OEM code page), without a byte-order mark;
// fields holding the separator, a control character or a double quote are quoted with the
// quotes doubled. Each page is laid out on its own grid.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/common/frxExportMatrix.h"
#include "report/frxExportFilter.h"

namespace vemora {

class TfrxCSVExport : public TfrxCustomExportFilter {
 public:
  VEMORA_CLASS_INFO(TfrxCSVExport)
  // Enters the export-filter registry; filter description id 8851, default extension id 8852.
  explicit TfrxCSVExport(TComponent* AOwner);
  explicit TfrxCSVExport(TfrxNoRegister);
  ~TfrxCSVExport() override;

  // "CSV файл".
  static UnicodeString GetDescriptionText();
  UnicodeString GetDescription() override { return GetDescriptionText(); }
  TModalResult ShowModal() override;
  bool Start() override;
  void StartPage(TfrxReportPage* Page, int32_t Index) override;
  void ExportObject(TfrxComponent* Obj) override;
  void FinishPage(TfrxReportPage* Page, int32_t Index) override;
  void Finish() override;

  bool OEMCodepage() const { return FOEM; }
  void SetOEMCodepage(bool v) { FOEM = v; }
  bool UTF8() const { return FUTF8; }
  void SetUTF8(bool v) { FUTF8 = v; }
  const UnicodeString& Separator() const { return FSeparator; }
  void SetSeparator(const UnicodeString& v) { FSeparator = v; }
  bool NoSysSymbols() const { return FNoSysSymbols; }
  void SetNoSysSymbols(bool v) { FNoSysSymbols = v; }
  bool ForcedQuotes() const { return FForcedQuotes; }
  void SetForcedQuotes(bool v) { FForcedQuotes = v; }

  // The grid of the page being exported (between Start and Finish).
  TfrxIEMatrix* Matrix() const { return FMatrix.get(); }

  // The bytes of one field of text bytes Text, ending with the separator byte S.
  std::string FieldBytes(std::string Text, char S) const;
  // The same, appended to Out; Text is used up.
  void AppendField(std::string& Out, std::string& Text, char S) const;

 private:
  void Init();
  void ExportPage(std::string& Out);

  std::unique_ptr<TfrxIEMatrix> FMatrix;
  TStream* Exp = nullptr;
  std::unique_ptr<TStream> FOwnStream;
  TfrxReportPage* FPage = nullptr;
  bool FOEM = false;
  bool FUTF8 = false;
  // The bytes of a grid object's text (its lines, each ending with CR LF) in the output's
  // encoding.
  void MemoBytes(const TfrxWideStrings& Memo, std::string& Out);
  // The same, character by character, for texts with characters of several bytes.
  void LongMemoBytes(const TfrxWideStrings& Memo, std::string& Out);
  // The table entry of a character above ASCII, looked up in the code page on first use.
  uint16_t CharByte(char16_t C);
  // The byte of each character met so far in a single-byte desktop code page, 0x100 added (0:
  // not met yet; kLongBytes: more than one byte, kept in FCharLong): the conversion of a field
  // is then a table look-up per character.
  static constexpr uint16_t kLongBytes = 0xFFFF;
  int32_t FCharCodePage = 0;
  std::vector<uint16_t> FCharBytes;
  std::unordered_map<char16_t, std::string> FCharLong;
  // The field being written (its buffer is kept from field to field).
  std::string FField;
  UnicodeString FSeparator;
  bool FNoSysSymbols = true;
  bool FForcedQuotes = false;
  // A page failed while being written: Finish removes the file rather than leave a truncated one.
  bool FFailed = false;
};

}  // namespace vemora
