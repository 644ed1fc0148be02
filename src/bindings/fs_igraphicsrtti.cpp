// Fonts, pens, brushes, canvases, graphics, pictures and bitmaps as scripts see them, with the
// named colours and the font, pen and brush enumerations. System colours reach scripts in the
// form FF0000nn (nn the system colour index), which the platform's colour resolution reads as
// the same system colour as its own form.

#include <algorithm>
#include <cstdint>

#include "platform/components/Font.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/rtl/Streams.h"
#include "report/frxPicture.h"
#include "bindings/fs_bindings.h"
#include "bindings/fs_bindings_p.h"

namespace vemora {

namespace {

using V = Variant;

// Value for setters and procedures, used after a comma so that the action runs first and the
// callback still returns a Variant.
V Done() { return V(0); }

// The object a call was made on, checked against the class names it may be registered under.
template <class T, size_t N>
T* Native(TfsCall& C, const char16_t* const (&Names)[N], const char* Expected) {
  // The object comes from the registry entry for the handle and not from the raw instance pointer,
  // because only the entry tells which class name the object was registered under.
  const TfsObjectInfo Info = TfsObjectRegistry::Instance().Info(fsHandle(C.Instance));
  // Entries marked Persistent are refused even if the name fits, and end in the error below. For
  // the others the names must match exactly: inheritance is not followed, so a new subclass has to
  // be added to the name list. The static_cast starts from an untyped pointer and adjusts nothing,
  // so an object has to be registered as precisely the T* that is asked for here.
  if (!Info.Persistent)
    for (const char16_t* Name : Names)
      if (Info.ClassName == Name) return static_cast<T*>(Info.Object);
  // The text names both sides, for example "Invalid class typecast: TPen expected, TBrush given".
  throw EConvertError(Utf8ToUnicode(std::string("Invalid class typecast: ") + Expected + " expected, ") +
                      Info.ClassName + u" given");
}

const char16_t* const kPens[] = {u"TPen"};
const char16_t* const kBrushes[] = {u"TBrush"};
// Both kinds are stored as TCanvas pointers, which is what lets one accessor serve the two names.
const char16_t* const kCanvases[] = {u"TCanvas", u"TMetafileCanvas"};
// Narrower than the list of graphics: used where only a bitmap will do, although the stored
// pointer is still a TGraphic*.
const char16_t* const kBitmaps[] = {u"TBitmap"};
// Graphics are registered as their class: each is stored as a TGraphic pointer.
const char16_t* const kGraphics[] = {u"TGraphic", u"TBitmap", u"TMetafile", u"TJPEGImage", u"TPngImage"};

// These four accessors give the property lambdas a typed object or an exception, never null for a
// class mismatch, so the lambdas call through the result directly.
TPen* Pen(TfsCall& C) { return Native<TPen>(C, kPens, "TPen"); }
TBrush* Brush(TfsCall& C) { return Native<TBrush>(C, kBrushes, "TBrush"); }
TCanvas* Canvas(TfsCall& C) { return Native<TCanvas>(C, kCanvases, "TCanvas"); }
TGraphic* Graphic(TfsCall& C) { return Native<TGraphic>(C, kGraphics, "TGraphic"); }

// The graphic of Handle, or null when Handle names something else (0 included).
const TGraphic* GraphicOf(int64_t Handle) {
  // Handle 0 is answered before the registry is asked, so a nil argument costs no lookup and
  // simply counts as "not a graphic".
  if (Handle == 0) return nullptr;
  const TfsObjectInfo Info = TfsObjectRegistry::Instance().Info(Handle);
  // Unlike Native, a mismatch is not an error here but a null result, so that AssignPicture can go
  // on to another way of assigning and the other callers can raise their own message.
  for (const char16_t* Name : kGraphics)
    if (!Info.Persistent && Info.ClassName == Name) return static_cast<TGraphic*>(Info.Object);
  return nullptr;
}

// Argument Index as a graphic.
const TGraphic& GraphicArg(TfsCall& C, int Index) {
  // Nil and a wrong class give different errors: 0 raises EVariantError, while any other handle
  // that is not a graphic raises EConvertError naming the class found. The result is a reference,
  // so the drawing calls need no null test.
  const int64_t Handle = fsToInt64(C.Arg(Index));
  if (Handle == 0) throw EVariantError("Object expected");
  if (const TGraphic* G = GraphicOf(Handle)) return *G;
  throw EConvertError(u"Invalid class typecast: TGraphic expected, " +
                      TfsObjectRegistry::Instance().ClassNameOf(Handle) + u" given");
}

// A picture takes a graphic in the file form it keeps (an empty graphic empties it); anything
// else is assigned as persistents are.
V AssignPicture(TfsCall& C) {
  TfrxPicture* P = C.Self<TfrxPicture>();
  // The graphic test has to come first, since graphics are not registered as persistents and could
  // not take the route of the next line. Nil also gives null here and is left to that route.
  const TGraphic* G = GraphicOf(fsToInt64(C.Arg(0)));
  if (!G) return P->Assign(C.Obj<TPersistent>(0)), V(0);
  TMemoryStream Bytes;
  // An empty graphic is not asked to save itself, so the stream stays at size 0.
  if (!G->Empty()) G->SaveToStream(Bytes);
  // Covers both the empty graphic and one that wrote nothing: the picture is cleared instead of
  // being given a graphic without data.
  if (Bytes.Size() == 0) return P->Clear(), V(0);
  // The class name of the graphic picks the kind under which the bytes are kept, so the kind and
  // the file form come from the same object.
  P->SetGraphic(TfrxPicture::KindOfClassName(Utf8ToUnicode(G->ClassName())), Bytes.DataString());
  return V(0);
}

// The script makes the canvas with its arguments; destroying it gives the metafile its picture,
// unless the metafile is gone by then.
V CreateMetafileCanvas(TfsCall& C) {
  // The handle is kept besides the pointer because the deleter below needs it to ask whether the
  // metafile still exists; a pointer could not answer that.
  const int64_t Metafile = fsToInt64(C.Arg(0));
  // GraphicOf returns a const pointer, but the canvas needs a metafile it can change, hence the
  // const_cast. dynamic_cast passes null through, so nil, a non-graphic and a bitmap all end in
  // the same exception.
  auto* M = dynamic_cast<TMetafile*>(const_cast<TGraphic*>(GraphicOf(Metafile)));
  if (!M) throw EConvertError("Invalid class typecast: TMetafile expected");
  auto* Canvas = new TMetafileCanvas(*M, static_cast<uint64_t>(fsToInt64(C.Arg(1))));
  // Registered as a TCanvas* because the Canvas accessor reads the stored pointer back as exactly
  // that type. The deleter is stored with the entry, and the new handle is the result of the
  // constructor.
  return V(TfsObjectRegistry::Instance().Register(static_cast<TCanvas*>(Canvas), u"TMetafileCanvas",
                                                  [Metafile](void* P) {
                                                    // Undoes the registration cast in two steps, first
                                                    // to TCanvas* and then down to TMetafileCanvas*.
                                                    // Going straight from void* to the derived class
                                                    // would skip any pointer adjustment between the two.
                                                    auto* Made = static_cast<TMetafileCanvas*>(static_cast<TCanvas*>(P));
                                                    // The script may destroy the metafile before its
                                                    // canvas. Detach must then come before the delete,
                                                    // or the destructor would hand its picture to an
                                                    // object that is gone.
                                                    if (!TfsObjectRegistry::Instance().IsLive(Metafile)) Made->Detach();
                                                    delete Made;
                                                  }));
}

// The parameter type does the work: a new TBitmap or TMetafile is converted to TGraphic* at the
// call and only then to void*, which is the form that Graphic, GraphicOf and DeleteGraphic expect.
void* MakeGraphic(TGraphic* G) { return G; }
// Casts back to the same TGraphic* that MakeGraphic started from, then deletes through the base
// class, which relies on its virtual destructor.
void DeleteGraphic(void* P) { delete static_cast<TGraphic*>(P); }
// A canvas a script makes has no device of its own: a raster of no size, on which drawing
// leaves nothing.
void* MakeCanvas() { return static_cast<TCanvas*>(new TBitmapCanvas(0, 0)); }
// Counterpart of MakeCanvas: the pointer was stored as TCanvas*, so it must be read back as that
// and not as TBitmapCanvas*.
void DeleteCanvas(void* P) { delete static_cast<TCanvas*>(P); }

// Ordinary colours are laid out as 00BBGGRR, red in the lowest byte: clRed is 0x000000FF and
// clBlue 0x00FF0000. The value is unsigned so that the FF0000nn system colours can be written as
// they are.
struct TColorName {
  const char16_t* Name;
  uint32_t Value;
};
const TColorName kColors[] = {
    {u"clBlack", 0x00000000},  {u"clMaroon", 0x00000080},  {u"clGreen", 0x00008000},
    {u"clOlive", 0x00008080},  {u"clNavy", 0x00800000},    {u"clPurple", 0x00800080},
    {u"clTeal", 0x00808000},   {u"clGray", 0x00808080},    {u"clSilver", 0x00C0C0C0},
    {u"clRed", 0x000000FF},    {u"clLime", 0x0000FF00},    {u"clYellow", 0x0000FFFF},
    {u"clBlue", 0x00FF0000},   {u"clFuchsia", 0x00FF00FF}, {u"clAqua", 0x00FFFF00},
    {u"clWhite", 0x00FFFFFF},  {u"clMoneyGreen", 0x00C0DCC0}, {u"clSkyBlue", 0x00F0CAA6},
    {u"clCream", 0x00F0FBFF},  {u"clMedGray", 0x00A4A0A0}, {u"clActiveBorder", 0xFF00000A},
    {u"clActiveCaption", 0xFF000002}, {u"clAppWorkSpace", 0xFF00000C}, {u"clBackground", 0xFF000001},
    {u"clBtnFace", 0xFF00000F}, {u"clBtnHighlight", 0xFF000014}, {u"clBtnShadow", 0xFF000010},
    {u"clBtnText", 0xFF000012}, {u"clCaptionText", 0xFF000009}, {u"clDefault", 0x20000000},
    {u"clGradientActiveCaption", 0xFF00001B}, {u"clGradientInactiveCaption", 0xFF00001C},
    {u"clGrayText", 0xFF000011}, {u"clHighlight", 0xFF00000D}, {u"clHighlightText", 0xFF00000E},
    {u"clHotLight", 0xFF00001A}, {u"clInactiveBorder", 0xFF00000B}, {u"clInactiveCaption", 0xFF000003},
    {u"clInactiveCaptionText", 0xFF000013}, {u"clInfoBk", 0xFF000018}, {u"clInfoText", 0xFF000017},
    {u"clMenu", 0xFF000004},   {u"clMenuBar", 0xFF00001E}, {u"clMenuHighlight", 0xFF00001D},
    {u"clMenuText", 0xFF000007}, {u"clNone", 0x1FFFFFFF},  {u"clScrollBar", 0xFF000000},
    {u"cl3DDkShadow", 0xFF000015}, {u"cl3DLight", 0xFF000016}, {u"clWindow", 0xFF000005},
    {u"clWindowFrame", 0xFF000006}, {u"clWindowText", 0xFF000008}};

// Reads the first four arguments as the corners of a rectangle, so a method using it finds its
// next argument at index 4, as StretchDraw does.
TRect RectOf(TfsCall& C) { return TRect{C.Int(0), C.Int(1), C.Int(2), C.Int(3)}; }

// The constructor does all the registering, in the order colours, enumerations, classes. Classes
// without type info, such as TPen and TCanvas, get a pair of functions that make and delete the
// object where scripts may construct them.
class TfsGraphicsModule : public TfsBindingModule {
 public:
  explicit TfsGraphicsModule(TfsScript* AScript) : TfsBindingModule(AScript) {
    // Scripts get colours as signed 32-bit integers, so system colours come out negative:
    // clBtnFace, 0xFF00000F, becomes -16777201. clNone stays positive at 536870911. The bits are
    // unchanged, and the colour setters pass the same signed form on.
    for (const TColorName& Color : kColors)
      FScript->AddConst(Color.Name, u"Integer", V(static_cast<int32_t>(Color.Value)));
    // The getters and setters of pens and brushes cast between these values and the native
    // enumerations without a table, so the order of the names has to agree with the native one.
    // The 16 pen modes and 8 brush styles also fit the masks 15 and 7 used by the setters; adding
    // a name would break that fit.
    AddEnums({{u"TFontStyles", u"fsBold, fsItalic, fsUnderline, fsStrikeout", true},
              {u"TFontPitch", u"fpDefault, fpVariable, fpFixed"},
              {u"TPenStyle", u"psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"},
              {u"TPenMode", u"pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
                            u"pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor"},
              {u"TBrushStyle", u"bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, "
                               u"bsDiagCross"}});
    // Parents stand above their descendants: TBitmap and TMetafile take LoadFromFile, SaveToFile,
    // Width and Height from the TGraphic row, and TMetafileCanvas takes its drawing methods from
    // TCanvas.
    AddClasses({
        {u"TFont", u"TPersistent", fsInfoOf<TFont>, {fsCtor(u"constructor Create", fsConstructed)}},
        {u"TPen", u"TPersistent", nullptr,
         {fsCtor(u"constructor Create", fsConstructed),
          fsProp(u"Color", u"TColor", [](TfsCall& C) { return V(Pen(C)->Color()); },
                 [](TfsCall& C) { return Pen(C)->SetColor(fsToInt(C.Written())), Done(); }),
          fsProp(u"Mode", u"TPenMode", [](TfsCall& C) { return V(static_cast<int32_t>(Pen(C)->Mode())); },
                 [](TfsCall& C) { return Pen(C)->SetMode(static_cast<TPenMode>(fsToInt(C.Written()) & 15)), Done(); }),
          fsProp(u"Style", u"TPenStyle", [](TfsCall& C) { return V(static_cast<int32_t>(Pen(C)->Style())); },
                 [](TfsCall& C) {
                   // Read into a local because the value is needed for the test and again for the
                   // cast.
                   const int32_t S = fsToInt(C.Written());
                   // There are seven pen styles, so a three-bit mask would let 7 through, which
                   // names none of them. The range is checked instead, and a bad value raises an
                   // error, unlike Mode and the brush style, which wrap.
                   if (S < psSolid || S > psInsideFrame) throw EConvertError("Pen style out of range");
                   return Pen(C)->SetStyle(static_cast<TPenStyle>(S)), Done();
                 }),
          fsProp(u"Width", u"Integer", [](TfsCall& C) { return V(Pen(C)->Width()); },
                 [](TfsCall& C) { return Pen(C)->SetWidth(fsToInt(C.Written())), Done(); })},
         fsMakeNative<TPen>, fsDeleteNative<TPen>},
        {u"TBrush", u"TPersistent", nullptr,
         {fsCtor(u"constructor Create", fsConstructed),
          fsProp(u"Color", u"TColor", [](TfsCall& C) { return V(Brush(C)->Color()); },
                 [](TfsCall& C) { return Brush(C)->SetColor(fsToInt(C.Written())), Done(); }),
          fsProp(u"Style", u"TBrushStyle", [](TfsCall& C) { return V(static_cast<int32_t>(Brush(C)->Style())); },
                 [](TfsCall& C) {
                   // Keeps the low three bits, so an out-of-range number wraps silently to one of
                   // the eight styles: 9 becomes 1, bsClear, and -1 becomes 7, bsDiagCross.
                   return Brush(C)->SetStyle(static_cast<TBrushStyle>(fsToInt(C.Written()) & 7)), Done();
                 })},
         fsMakeNative<TBrush>, fsDeleteNative<TBrush>},
        {u"TCanvas", u"TPersistent", nullptr, CanvasMembers(), MakeCanvas, DeleteCanvas},
        {u"TGraphic", u"TPersistent", nullptr,
         {fsCtor(u"constructor Create",
                 [](TfsCall& C) {
                   // only the concrete graphics have objects to construct
                   if (!C.Instance) throw EInvalidGraphic("Cannot create an abstract graphic");
                   // Reached for TBitmap and TMetafile, whose rows supply a function that makes
                   // the object and no constructor of their own. TGraphic has no such function,
                   // which is why its instance is null.
                   return fsConstructed(C);
                 }),
          fsMethod(u"procedure LoadFromFile(const Filename: string)",
                   [](TfsCall& C) { return Graphic(C)->LoadFromFile(C.Str(0)), Done(); }),
          fsMethod(u"procedure SaveToFile(const Filename: string)",
                   [](TfsCall& C) { return Graphic(C)->SaveToFile(C.Str(0)), Done(); }),
          fsProp(u"Height", u"Integer", [](TfsCall& C) { return V(Graphic(C)->Height()); },
                 [](TfsCall& C) { return SetSize(C, false), Done(); }),
          fsProp(u"Width", u"Integer", [](TfsCall& C) { return V(Graphic(C)->Width()); },
                 [](TfsCall& C) { return SetSize(C, true), Done(); })}},
        // The pictures scripts meet are the report's own (a picture view's Picture), which keep
        // the graphic in its file form.
        {u"TPicture", u"TPersistent", fsInfoOf<TfrxPicture>,
         {fsMethod(u"procedure Assign(Source: TPersistent)", AssignPicture),
          fsMethod(u"procedure LoadFromFile(const Filename: string)",
                   [](TfsCall& C) { return C.Self<TfrxPicture>()->LoadFromFile(C.Str(0)), Done(); }),
          fsMethod(u"procedure SaveToFile(const Filename: string)",
                   [](TfsCall& C) {
                     TfrxPicture* P = C.Self<TfrxPicture>();
                     // The stream is a local object, so it is destroyed when the lambda returns,
                     // also when writing the graphic throws.
                     TFileStream F(C.Str(0), fmCreate);
                     P->SaveGraphicToStream(F);
                     return Done();
                   }),
          fsProp(u"Height", u"Integer", [](TfsCall& C) { return V(C.Self<TfrxPicture>()->Height()); }, fsIgnoreWrite),
          fsProp(u"Width", u"Integer", [](TfsCall& C) { return V(C.Self<TfrxPicture>()->Width()); }, fsIgnoreWrite)}},
        {u"TMetafile", u"TGraphic", nullptr, {}, [] { return MakeGraphic(new TMetafile()); }, DeleteGraphic},
        {u"TMetafileCanvas", u"TCanvas", nullptr,
         {fsCtor(u"constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)", CreateMetafileCanvas)}},
        {u"TBitmap", u"TGraphic", nullptr,
         {fsProp(u"Canvas", u"TCanvas",
                 [](TfsCall& C) {
                   // Looked up as TGraphic, the type under which bitmaps are stored, and only then
                   // cast down. Asking Native for a TBitmap directly would read the untyped
                   // pointer as the wrong class. The name list admits only TBitmap, which is what
                   // makes the static_cast valid.
                   auto* B = static_cast<TBitmap*>(Native<TGraphic>(C, kBitmaps, "TBitmap"));
                   // The name must be one that the Canvas accessor knows and the pointer a
                   // TCanvas*, since each later drawing call looks the object up again. The
                   // bitmap's handle goes along because the canvas belongs to the bitmap.
                   return fsNativeResult(static_cast<TCanvas*>(&B->Canvas()), u"TCanvas", fsHandle(C.Instance));
                 },
                 fsIgnoreWrite)},
         [] { return MakeGraphic(new TBitmap()); }, DeleteGraphic},
    });
  }

 private:
  // Only a bitmap has a size of its own to set; other graphics take theirs from their content.
  static void SetSize(TfsCall& C, bool Width) {
    // Both setters of TGraphic end here, with Width telling which side is meant. They are
    // inherited by every graphic class, so the check for a bitmap has to happen at run time, and
    // it comes before the written value is converted.
    TGraphic* G = Graphic(C);
    auto* B = dynamic_cast<TBitmap*>(G);
    if (!B) throw EInvalidGraphic("The size of this graphic comes from its content");
    if (Width)
      B->SetWidth(fsToInt(C.Written()));
    else
      B->SetHeight(fsToInt(C.Written()));
  }

  // Members of the TCanvas row, which serve metafile and bitmap canvases as well. Pen and Brush go
  // out through fsNativeResult with a class name, because their accessors look them up by that
  // name; Font goes through fsObjectResult, in line with the type info in its own row. All three
  // pass the canvas handle, so the tools stay tied to the canvas they came from.
  static std::vector<TfsMember> CanvasMembers() {
    return {
        fsCtor(u"constructor Create", fsConstructed),
        fsMethod(u"procedure Draw(X, Y: Integer; Graphic: TGraphic)",
                 [](TfsCall& C) { return Canvas(C)->Draw(C.Int(0), C.Int(1), GraphicArg(C, 2)), Done(); }),
        fsMethod(u"procedure Ellipse(X1, Y1, X2, Y2: Integer)",
                 [](TfsCall& C) { return Canvas(C)->Ellipse(C.Int(0), C.Int(1), C.Int(2), C.Int(3)), Done(); }),
        fsMethod(u"procedure LineTo(X, Y: Integer)",
                 [](TfsCall& C) { return Canvas(C)->LineTo(C.Int(0), C.Int(1)), Done(); }),
        fsMethod(u"procedure MoveTo(X, Y: Integer)",
                 [](TfsCall& C) { return Canvas(C)->MoveTo(C.Int(0), C.Int(1)), Done(); }),
        fsMethod(u"procedure Rectangle(X1, Y1, X2, Y2: Integer)",
                 [](TfsCall& C) { return Canvas(C)->Rectangle(C.Int(0), C.Int(1), C.Int(2), C.Int(3)), Done(); }),
        fsMethod(u"procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)",
                 [](TfsCall& C) {
                   return Canvas(C)->RoundRect(C.Int(0), C.Int(1), C.Int(2), C.Int(3), C.Int(4), C.Int(5)), Done();
                 }),
        fsMethod(u"procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)",
                 [](TfsCall& C) { return Canvas(C)->StretchDraw(RectOf(C), GraphicArg(C, 4)), Done(); }),
        fsMethod(u"function TextHeight(const Text: string): Integer",
                 [](TfsCall& C) { return V(Canvas(C)->TextHeight(C.Str(0))); }),
        fsMethod(u"procedure TextOut(X, Y: Integer; const Text: string)",
                 [](TfsCall& C) { return Canvas(C)->TextOut(C.Int(0), C.Int(1), C.Str(2)), Done(); }),
        fsMethod(u"function TextWidth(const Text: string): Integer",
                 [](TfsCall& C) { return V(Canvas(C)->TextWidth(C.Str(0))); }),
        fsIndexProp(u"Pixels", u"Integer, Integer", u"TColor",
                    [](TfsCall& C) { return V(Canvas(C)->Pixel(C.Int(0), C.Int(1))); },
                    [](TfsCall& C) { return Canvas(C)->SetPixel(C.Int(0), C.Int(1), fsToInt(C.Written())), Done(); }),
        // the drawing tools of the canvas, which belong to it
        fsProp(u"Pen", u"TPen",
               [](TfsCall& C) { return fsNativeResult(&Canvas(C)->Pen(), u"TPen", fsHandle(C.Instance)); }),
        fsProp(u"Brush", u"TBrush",
               [](TfsCall& C) { return fsNativeResult(&Canvas(C)->Brush(), u"TBrush", fsHandle(C.Instance)); }),
        fsProp(u"Font", u"TFont",
               [](TfsCall& C) { return fsObjectResult(&Canvas(C)->Font(), fsHandle(C.Instance)); }),
    };
  }
};

}  // namespace

// Returns a new module that the caller takes over; by then the script already holds all the
// colours, enumerations and classes.
TfsRTTIModule* fsNewGraphicsModule(TfsScript* AScript) { return new TfsGraphicsModule(AScript); }

}  // namespace vemora
