/*
 * Keeps a view's picture in step with its source and with the cache that numbers pictures. GetData
 * fills FPicture from a linked file or a dataset blob, and the picture's change notice leads to
 * PictureChangedHandler, which drops the decoded copy and raises FPictureChanged. Diff uses up
 * that flag: it hands the picture over before writing ImageIndex, so the index written is the one
 * just given. The data step of a row therefore has to run before its Diff.
 */
#include "report/frxPictureView.h"

#include "platform/graphics/Graphic.h"
#include "report/frxDataSet.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxInterfaces.h"
#include "report/frxReport.h"

namespace vemora {

namespace {
// A function-local static exists from its first use, so a static initialiser in another unit can
// set the hook. It is null until then, and a later hook replaces an earlier one.
TfrxAddPictureHook& AddPictureHook() {
  static TfrxAddPictureHook hook = nullptr;
  return hook;
}
}  // namespace

void frxSetAddPictureHook(TfrxAddPictureHook Hook) { AddPictureHook() = Hook; }

const TClassInfo& TfrxPictureView::StaticClassInfo() {
  using T = TfrxPictureView;
  // The defaults for KeepAspectRatio, Stretched and TransparentColor equal the initial values of
  // their fields; change both places together.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxPictureView", &TfrxView::StaticClassInfo())
          .Int<&T::Cursor, &T::SetCursor>("Cursor", 0)
          .Bool<&T::AutoSize, &T::SetAutoSize>("AutoSize", false)
          .Bool<&T::Center, &T::SetCenter>("Center", false)
          .String<&T::DataField, &T::SetDataField>("DataField")
          .Ref<&T::DataSet, &T::SetDataSet>("DataSet")
          .String<&T::DataSetName, &T::SetDataSetName>("DataSetName")
          .Object<&T::Frame, &T::SetFrame>("Frame")
          .Enum<&T::FillType, &T::SetFillType>("FillType", frxFillTypeNames, ftBrush)
          .Object<&T::Fill, &T::SetFill>("Fill")
          .String<&T::FileLink, &T::SetFileLink>("FileLink")
          .Int<&T::ImageIndex, &T::SetImageIndex>("ImageIndex")
          .Stored<&T::IsImageIndexStored>()
          .Bool<&T::KeepAspectRatio, &T::SetKeepAspectRatio>("KeepAspectRatio", true)
          .Object<&T::Picture, &T::SetPicture>("Picture")
          .Stored<&T::IsPictureStored>()
          .Bool<&T::Stretched, &T::SetStretched>("Stretched", true)
          .String<&T::TagStr, &T::SetTagStr>("TagStr")
          .String<&T::URL, &T::SetURL>("URL")
          .Stored(false)
          .Bool<&T::HightQuality, &T::SetHightQuality>("HightQuality", false)
          .Bool<&T::Transparent, &T::SetTransparent>("Transparent", false)
          .Int<&T::TransparentColor, &T::SetTransparentColor>("TransparentColor", clWhite)
          .Build();
  return *info;
}

TfrxPictureView::TfrxPictureView(TComponent* AOwner) : TfrxView(AOwner), FPicture(std::make_unique<TfrxPicture>()) {
  FComponentStyle &= static_cast<TfrxComponentStyle>(~csDefaultDiff);
  FPicture->OnChange = [this](TfrxPicture*) { PictureChangedHandler(); };
}

// FGraphic is declared after FPicture and so is destroyed before it. A change notice raised while
// FPicture goes away would reset a dead member, hence the handler is unhooked first.
TfrxPictureView::~TfrxPictureView() { FPicture->OnChange = nullptr; }

UnicodeString TfrxPictureView::GetDescription() const { return frxResources().Get(u"obPicture"); }

void TfrxPictureView::PictureChangedHandler() {
  FGraphic.reset();
  FGraphicValid = false;
  // Passing the flag's own value looks pointless but applies the new picture's size when AutoSize
  // is on.
  SetAutoSize(FAutoSize);
  FPictureChanged = true;
}

// Turning the flag off, or on with an empty picture, leaves the present size alone.
void TfrxPictureView::SetAutoSize(bool v) {
  FAutoSize = v;
  if (FAutoSize && FPicture->HasGraphic()) {
    FWidth = FPicture->Width();
    FHeight = FPicture->Height();
  }
}

int32_t TfrxPictureView::LoadPictureFromStream(TStream& Stream, bool ResetStreamPos) {
  const int64_t start = ResetStreamPos ? 0 : Stream.Position();
  Stream.SetPosition(start);
  int64_t p = start;
  if (Stream.Size() - start >= 8) {
    // A field-graphic header: 16-bit 1, 16-bit 256 and the length of what follows.
    uint8_t h[8];
    // A 1008-byte blob that begins 01 00 00 01 E8 03 00 00 gives a = 1, b = 256 and len = 1000 =
    // 1008 - 8, so its picture starts at byte 8.
    Stream.ReadBuffer(h, 8);
    const uint16_t a = static_cast<uint16_t>(h[0] | h[1] << 8);
    const uint16_t b = static_cast<uint16_t>(h[2] | h[3] << 8);
    const uint32_t len = static_cast<uint32_t>(h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24);
    if (a == 1 && b == 256 && static_cast<int64_t>(len) == Stream.Size() - 8)
      p = start + 8;
    // When the 8 bytes were no header, p still equals start and they are handed back for format
    // detection.
    Stream.SetPosition(p);
  }
  TfrxGraphicKind kind = TfrxPicture::DetectKind(Stream);
  if (kind == gkNone) {
    FPicture->Clear();
    return E_INVALIDARG;
  }
  FPicture->SetGraphic(kind, Stream.ReadAll());
  // The handler repeats the same assignments when run twice, so calling it here does no harm if
  // SetGraphic has already reported the change.
  if (kind == gkPNG) PictureChangedHandler();
  return S_OK;
}

void TfrxPictureView::GetData() {
  TfrxView::GetData();
  if (!FFileLink.empty()) {
    UnicodeString fileName = FFileLink;
    // Expansion works on a copy, so FFileLink keeps its expressions for the next row.
    if (fileName.find(u'[') != UnicodeString::npos) ExpandBracketExpressions(fileName);
    // Links written with the other system's delimiter name the same folders here.
    if (!FileExists(fileName) && fileName.find(u'\\') != UnicodeString::npos)
      fileName = frxReplaceChar(fileName, u'\\', u'/');
    if (FileExists(fileName)) {
      FPicture->LoadFromFile(fileName);
      // Decoding now raises a decoder error during the data step, and the result is kept for Draw.
      DecodeGraphic(true);
    } else {
      FPicture->Clear();
    }
  } else if (IsDataField()) {
    auto* ds = dynamic_cast<TfrxDataSet*>(DataSet());
    if (!ds || !ds->IsBlobField(DataField())) return;
    TMemoryStream blob;
    ds->AssignBlobTo(DataField(), &blob);
    if (LoadPictureFromStream(blob, true) == S_OK) DecodeGraphic(true);
  }
}

UnicodeString TfrxPictureView::Diff(TfrxComponent* AComponent) {
  if (FPictureChanged) {
    auto* report = dynamic_cast<TfrxReport*>(ReportComponent());
    if (report && report->PreviewPages())
      report->PreviewPages()->AddPicture(this);
    else if (TfrxAddPictureHook hook = AddPictureHook())
      hook(ReportComponent(), this);
    // Until the picture changes again, further diffs reuse the ImageIndex without handing the
    // picture over.
    FPictureChanged = false;
  }
  UnicodeString s = u" " + TfrxView::Diff(AComponent);
  // These attributes are measured against fixed defaults, not against AComponent, which is used by
  // the inherited diff alone.
  s += frxDiffInt(u"ImageIndex", FImageIndex);
  if (FTransparent) s += frxDiffAttr(u"Transparent", u"1");
  if (FTransparentColor != clWhite) s += frxDiffInt(u"TransparentColor", FTransparentColor);
  return s;
}

}  // namespace vemora
