// The prepared report file: the store's document written out whole, completed by the report's
// outline settings, the source pages, the alias dictionary and the pictures.

#include <cstring>
#include <functional>

#include "engine/frxPreviewPages.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/XMLReader.h"
#include "report/XMLText.h"
#include "report/frxDotMatrix.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxXMLSerializer.h"

namespace vemora {

namespace {

// Whether the document just read from Stream ended with its root element's end: the reader stops
// quietly where the data end, so a file cut between two elements would otherwise pass as whole.
bool RootElementComplete(TStream& Stream, const TfrxXMLItem* Root) {
  if (Root->Name().empty()) return false;
  const std::string name = UnicodeToUtf8(Root->Name());
  const int64_t end = Stream.Position();
  const std::string closing = "</" + name + ">";
  const int64_t want = static_cast<int64_t>(closing.size());
  const int64_t start = end > want ? end - want : 0;
  std::string tail(static_cast<size_t>(end - start), '\0');
  Stream.SetPosition(start);
  Stream.ReadBuffer(tail.data(), static_cast<int64_t>(tail.size()));
  Stream.SetPosition(end);
  if (Root->Count() == 0 && tail.size() >= 2 && tail.compare(tail.size() - 2, 2, "/>") == 0) return true;
  return tail.size() == closing.size() && AsciiSameText(Utf8ToUnicode(tail), Utf8ToUnicode(closing));
}

UnicodeString BoolText(bool v) { return v ? u"1" : u"0"; }

}  // namespace

// ---- saving ----------------------------------------------------------------------------------

void TfrxPreviewPages::WriteDocumentSections() {
  FPagesItem = Section(u"previewpages");

  TfrxXMLItem* report = Section(u"report");
  report->Clear();
  if (FReport) {
    UnicodeString text = u"DotMatrixReport=\"" + BoolText(FReport->DotMatrixReport()) + u"\"";
    text += u" PreviewOptions.OutlineVisible=\"" + BoolText(FReport->PreviewOptions()->FOutlineVisible) + u"\"";
    text += u" PreviewOptions.OutlineWidth=\"" + IntToStr(FReport->PreviewOptions()->FOutlineWidth) + u"\"";
    text += u" ReportOptions.Name=\"" + frxEscapeXMLChars(FReport->ReportOptions()->FName) + u"\"";
    report->Add(FReport->ClassName())->SetText(std::move(text));
  }

  TfrxXMLItem* sourcePages = Section(u"sourcepages");
  sourcePages->Clear();
  for (auto& page : FSourcePages) {
    TfrxXMLSerializer serializer;
    serializer.WriteRootComponent(page.get(), true, sourcePages->Add(), false);
  }

  TfrxXMLItem* dictionary = Section(u"dictionary");
  dictionary->Clear();
  const TStringList& names = FDictionary->Names();
  for (int i = 0; i < names.Count(); ++i) {
    const UnicodeString alias = names[i];
    dictionary->Add(alias)->SetText(u"name=\"" + FDictionary->GetSourceName(alias) + u"\"");
  }

  FPictureCache->SaveToXML(Section(u"picturecache"));
}

void TfrxPreviewPages::SaveToStream(TStream& Stream) {
  FTempStream = &Stream;
  TStream* target = &Stream;
  std::unique_ptr<TfrxCustomCompressor> compressor;
  if (FReport && FReport->ReportOptions()->FCompressed && frxCompressorClass()) {
    compressor.reset(frxCompressorClass()());
    compressor->SetReport(FReport);
    compressor->SetIsRI3File(false);
    compressor->CreateStream();
    target = compressor->Stream();
  }
  try {
    WriteDocumentSections();
    FXMLDoc->SaveToStream(*target);
  } catch (...) {
    if (compressor) compressor->Compress(Stream);
    FTempStream = nullptr;
    throw;
  }
  if (compressor) compressor->Compress(Stream);
  FTempStream = nullptr;
}

void TfrxPreviewPages::SaveToFile(const UnicodeString& FileName) {
  TFileStream file(FileName, fmCreate);
  SaveToStream(file);
}

// ---- loading ---------------------------------------------------------------------------------

namespace {

bool IsWholePageItem(const TfrxXMLItem* Item) {
  return AsciiSameText(Item->Name(), u"TfrxReportPage") || AsciiSameText(Item->Name(), u"TfrxDMPPage");
}

// The class of report objects an element names; none when it names none.
const TClassInfo* ObjectClass(UnicodeStringView Name) {
  const TClassInfo* cls = GetClass(Name);
  if (cls == nullptr || !cls->InheritsFrom(&TfrxComponent::StaticClassInfo()) || !cls->Factory()) return nullptr;
  return cls;
}

// Every element below Parent that names a class of report objects has finite numbers;
// otherwise the reader's error for the first that is not is raised.
void CheckFiniteNumbers(const TfrxXMLItem* Parent) {
  for (int i = 0; i < Parent->Count(); ++i) {
    const TfrxXMLItem* item = Parent->GetItems(i);
    if (const TClassInfo* cls = ObjectClass(item->Name())) frxCheckFiniteNumbers(*cls, item->Text());
    CheckFiniteNumbers(item);
  }
}

// Every object element below Parent names a dictionary alias or a class of report objects,
// otherwise the "xrCantFindClass" text and the name are raised; and its numbers are finite.
void CheckObjects(const TfrxXMLItem* Parent, const std::function<const TfrxComponent*(UnicodeStringView)>& SourceOf) {
  for (int i = 0; i < Parent->Count(); ++i) {
    const TfrxXMLItem* item = Parent->GetItems(i);
    const TfrxComponent* source = SourceOf(item->Name());
    const TClassInfo* cls = source ? &source->ClassInfo() : ObjectClass(item->Name());
    if (cls == nullptr) throw EClassNotFound(frxResources().Get(u"xrCantFindClass") + u" " + item->Name());
    frxCheckFiniteNumbers(*cls, item->Text());
    CheckObjects(item, SourceOf);
  }
}

}  // namespace

void TfrxPreviewPages::ReadDocumentSections() {
  FPagesItem = Section(u"previewpages");

  FHasLoadedReportText = false;
  if (TfrxXMLItem* report = FindSection(u"report"); report && report->Count() > 0) {
    FLoadedReportText = report->GetItems(0)->Text();
    FHasLoadedReportText = true;
  }

  FreeSourcePages();
  if (TfrxXMLItem* sourcePages = FindSection(u"sourcepages")) {
    for (int i = 0; i < sourcePages->Count(); ++i) {
      TfrxXMLItem* item = sourcePages->GetItems(i);
      std::unique_ptr<TfrxReportPage> page;
      if (AsciiSameText(item->Name(), u"TfrxDMPPage"))
        page = std::make_unique<TfrxDMPPage>(nullptr);
      else
        page = std::make_unique<TfrxReportPage>(nullptr);
      frxCheckFiniteNumbers(page->ClassInfo(), item->Text());
      CheckFiniteNumbers(item);
      TfrxXMLSerializer serializer;
      serializer.SetOldFormat(FXMLDoc->OldVersion());
      serializer.ReadRootComponent(page.get(), item);
      for (TfrxComponent* c : page->AllObjects()) c->SetBaseName(SourceObjectText(c, page.get()));
      FSourcePages.push_back(std::move(page));
    }
    sourcePages->Clear();
  }

  FDictionary->Clear();
  if (TfrxXMLItem* dictionary = FindSection(u"dictionary")) {
    for (int i = 0; i < dictionary->Count(); ++i) {
      TfrxXMLItem* item = dictionary->GetItems(i);
      const UnicodeStringView text = item->Text();
      const UnicodeString s(text.size() > 7 ? text.substr(6, text.size() - 7) : UnicodeStringView());
      const size_t dot = s.find(u'.');
      const UnicodeString pagePart = s.substr(0, dot);
      const UnicodeString objectName = dot == UnicodeString::npos ? UnicodeString() : s.substr(dot + 1, 255);
      const int32_t n = StrToInt(pagePart.size() > 4 ? UnicodeStringView(pagePart).substr(4) : UnicodeStringView());
      if (n < 0 || n >= static_cast<int32_t>(FSourcePages.size()))
        throw EListError(u"List index out of bounds (" + IntToStr(n) + u")");
      TfrxComponent* source = FSourcePages[static_cast<size_t>(n)]->FindObject(objectName);
      FDictionary->Add(item->Name(), s, source);
    }
  }

  if (TfrxXMLItem* pictures = FindSection(u"picturecache"))
    FPictureCache->LoadFromXML(pictures);
  else
    FPictureCache->Clear();
}

void TfrxPreviewPages::ReadFrom(TStream& Stream) {
  FXMLDoc->LoadFromStream(Stream);
  if (!RootElementComplete(Stream, FXMLDoc->Root())) throw TfrxInvalidXMLException();
  ReadDocumentSections();
  // A page is built only when it is shown: a page without its source page or an object of a
  // class that does not exist would fail every paint of its page, and a number that is not
  // finite would be dropped without a word, so such a file is refused here, before it replaces
  // anything.
  for (int i = 0; i < FPagesItem->Count(); ++i) {
    const TfrxXMLItem* page = FPagesItem->GetItems(i);
    if (IsWholePageItem(page)) {
      if (const TClassInfo* cls = ObjectClass(page->Name())) frxCheckFiniteNumbers(*cls, page->Text());
      CheckFiniteNumbers(page);
      continue;
    }
    // What building the page would raise, said once here.
    if (SourcePageOf(page) == nullptr) throw EListError(u"List index out of bounds (" + page->Name() + u")");
    CheckObjects(page, [this](UnicodeStringView Name) { return SourceObjectOf(Name); });
  }
}

void TfrxPreviewPages::TakeContentOf(TfrxPreviewPages& Other) {
  DropCachedPages();
  std::swap(FXMLDoc, Other.FXMLDoc);
  ForgetSourceTexts();
  std::swap(FSourcePages, Other.FSourcePages);
  std::swap(FDictionary, Other.FDictionary);
  std::swap(FPictureCache, Other.FPictureCache);
  FPagesItem = Other.FPagesItem;
  Other.FPagesItem = nullptr;
  FCurPage = -1;
  FXMLSize = 0;
  FLastY = 0;
  FLastObjectOver = nullptr;
  if (FOutline) FOutline->SetCurItem(nullptr);
  if (FReport && Other.FHasLoadedReportText) {
    TfrxXMLSerializer serializer;
    serializer.XMLToObj(Other.FLoadedReportText, FReport);
  }
}

void TfrxPreviewPages::LoadFromStream(TStream& Stream, bool AllowPartialLoading) {
  // The file is read into a fresh store; this store takes its content only when everything was
  // read, so a broken file leaves the pages shown so far in place.
  TfrxPreviewPages fresh(FReport);
  fresh.FPictureCache->SetUseFileCache(FPictureCache->UseFileCache());
  fresh.FPictureCache->SetTempDir(FPictureCache->TempDir());
  fresh.FXMLDoc->SetTempDir(FXMLDoc->TempDir());
  fresh.FTempStream = &Stream;
  // Every caller reads the whole file; parts of it left in the caller's stream would tie the
  // store to a stream it does not own.
  fresh.FAllowPartialLoading = false;

  TStream* source = &Stream;
  std::unique_ptr<TfrxCustomCompressor> compressor;
  if (frxCompressorClass()) {
    compressor.reset(frxCompressorClass()());
    compressor->SetReport(FReport);
    compressor->SetIsRI3File(false);
    compressor->CreateStream();
    bool compressed = false;
    try {
      compressed = compressor->Decompress(Stream);
    } catch (const Exception&) {
      compressor.reset();
      if (FReport) {
        FReport->Errors()->Add(frxResources().Get(u"clDecompressError"));
        frxHandleReportError(FReport->EngineOptions()->NewSilentMode(),
                             frxResources().Get(u"clErrors") + u"\r\n" + FReport->Errors()->Text());
      }
      return;
    }
    if (compressed) {
      source = compressor->Stream();
      source->SetPosition(0);
    }
  }
  fresh.ReadFrom(*source);
  TakeContentOf(fresh);
}

bool TfrxPreviewPages::LoadFromFile(const UnicodeString& FileName, bool ExceptionIfNotFound) {
  const bool exists = FileExists(FileName);
  if (exists || ExceptionIfNotFound) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file, false);
  }
  return exists;
}

}  // namespace vemora
