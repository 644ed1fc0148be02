// Views drawn as pictures.

#include "export/pdf/PdfPicture.h"
#include "export/pdf/PdfText.h"
#include "export/pdf/frxExportPDF.h"
#include "report/frxView.h"

namespace vemora {

// Writes the view's image objects into pdf, names them in FUsedXObjects and draws them and
// the view's frame (WriteFrame) into OutStream.
void TfrxPDFExport::WritePicture(TfrxView* View) {
  TfrxPDFPictureSettings settings;
  settings.Quality = FQuality;
  settings.Transparency = FTransparency;
  settings.PrintOptimized = FPrintOpt;
  settings.SaveOriginalImages = FSaveOriginalImages;
  TfrxPDFPicture picture = RenderViewPicture(*View, settings);
  // A view that renders to no image still gets its frame, but no object is written and
  // FUsedXObjects stays as it was.
  if (!picture.HasImage) {
    WriteFrame();
    return;
  }

  // Stays 0 for an opaque picture, which makes the image dictionary below leave out /SMask.
  int32_t mask = 0;
  TfrxPictureDigest imageDigest;
  if (picture.Transparent) {
    const TfrxPictureDigest maskDigest = PictureDigest(picture.Alpha);
    // Equal alpha bytes share one mask object. The search gives an index into FXObjects, while
    // /SMask needs the object number, hence ObjId.
    const int32_t found = FindXObject(maskDigest);
    if (found >= 0) {
      mask = FXObjects[static_cast<size_t>(found)].ObjId;
    } else {
      // The mask must be complete, down to endobj, before the image's header goes out, because PDF
      // objects cannot nest.
      mask = NewObject();
      AddXObject(mask, maskDigest);
      WriteAnsiLn(*pdf, ObjHeader(mask));
      WriteAnsiLn(*pdf, "<< /Type /XObject");
      WriteAnsiLn(*pdf, "/Subtype /Image");
      WriteAnsiLn(*pdf, "/Width " + std::to_string(picture.Width));
      WriteAnsiLn(*pdf, "/Height " + std::to_string(picture.Height));
      WriteAnsiLn(*pdf, "/ColorSpace /DeviceGray/Matte[ 0 0 0] ");
      WriteAnsiLn(*pdf, "/BitsPerComponent 8");
      WriteAnsiLn(*pdf, "/Interpolate false");
      // The length precedes the data, so the encrypted size is computed ahead: 100 bytes become 16
      // + 7 * 16 = 128 under revision 6 and stay 100 under RC4.
      WriteAnsiLn(*pdf, " /Length " + std::to_string(FProtection ? CryptedSize(picture.Alpha.size()) : picture.Alpha.size()) +
                            " >>");
      WriteAnsiLn(*pdf, "stream");
      std::string_view alpha(reinterpret_cast<const char*>(picture.Alpha.data()), picture.Alpha.size());
      if (FProtection) {
        TMemoryStream plain{std::string(alpha)};
        // The RC4 key is derived from the object number, so this must be the number in the header
        // just written.
        CryptStream(plain, *pdf, mask);
      } else {
        WriteAnsi(*pdf, alpha);
      }
      WriteAnsi(*pdf, "\r\nendstream\r\n");
      WriteAnsiLn(*pdf, "endobj");
    }
    // The alpha is part of the digest because the image object names its mask: the same JPEG with
    // another mask needs its own object.
    imageDigest = PictureDigest(picture.Alpha, picture.Jpeg);
  } else {
    imageDigest = PictureDigest(picture.Jpeg);
  }

  int32_t index = FindXObject(imageDigest);
  if (index < 0) {
    const int32_t number = NewObject();
    index = AddXObject(number, imageDigest);
    WriteAnsiLn(*pdf, ObjHeader(number));
    WriteAnsiLn(*pdf, "<<");
    WriteAnsiLn(*pdf, "/Type /XObject");
    WriteAnsiLn(*pdf, "/Subtype /Image");
    WriteAnsiLn(*pdf, "/ColorSpace /DeviceRGB");
    WriteAnsiLn(*pdf, "/BitsPerComponent 8");
    WriteAnsiLn(*pdf, "/Filter /DCTDecode");
    WriteAnsiLn(*pdf, "/Width " + std::to_string(picture.Width));
    WriteAnsiLn(*pdf, "/Height " + std::to_string(picture.Height));
    if (mask) WriteAnsiLn(*pdf, "/SMask " + ObjRef(mask));
    WriteAnsiLn(*pdf, "/Length " + std::to_string(FProtection ? CryptedSize(picture.Jpeg.size()) : picture.Jpeg.size()));
    WriteAnsiLn(*pdf, ">>");
    WriteAnsi(*pdf, "stream\r\n");
    std::string_view jpeg(reinterpret_cast<const char*>(picture.Jpeg.data()), picture.Jpeg.size());
    if (FProtection) {
      TMemoryStream plain{std::string(jpeg)};
      CryptStream(plain, *pdf, number);
    } else {
      WriteAnsi(*pdf, jpeg);
    }
    WriteAnsi(*pdf, "\r\nendstream\r\n");
    WriteAnsiLn(*pdf, "endobj");
  }
  // The page lists an image once however often it draws it. The mask is not listed, being reached
  // through /SMask.
  bool listed = false;
  for (int32_t i : FUsedXObjects) listed |= i == index;
  if (!listed) FUsedXObjects.push_back(index);

  // The matrix stretches PDF's unit square to the picture's size in points (200 units give 150)
  // and places its lower left corner, hence T plus the height. Q drops the matrix again before the
  // frame is written.
  const double L = View->AbsLeft() - picture.OffsetX, T = View->AbsTop() - picture.OffsetY;
  std::string s = "q\r\n";
  AppendNumber(s, 0.75 * picture.DisplayWidth);
  s += " 0 0 ";
  AppendNumber(s, 0.75 * picture.DisplayHeight);
  s += " " + XText(L) + " " + YText(T + picture.DisplayHeight) + " cm\r\n";
  s += "/Im" + std::to_string(index) + " Do\r\nQ\r\n";
  WriteAnsi(*OutStream, s);
  WriteFrame();
}

}  // namespace vemora
