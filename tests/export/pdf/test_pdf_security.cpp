// The standard security handler: permission values, keys checked by an outside reader, which
// strings and streams are encrypted, and the passwords' life after an export.

#include "PdfFixtures.h"
#include "platform/crypto/CryptoHash.h"
#include "platform/crypto/CryptoRC4.h"
#include "export/pdf/frxPDFExportDialog.h"
#include "font_fixtures.h"
#include "report/frxMemoView.h"

namespace vemora {
namespace {

using namespace pdf_testing;

std::string ExportOnePage(TfrxPDFExport& f) {
  auto page = A4Page(10);
  page->SetColor(0x00FF00);
  return ExportPages(f, {page.get()});
}

// With no flags the value is -64: the six low bits are clear and all higher ones set. Each granted
// right adds its bit: printing adds 4 and gives -60, copying and annotating add 16 and 32 and give
// -16, and all four together add 60 and give -4. The two lowest bits stay clear in every case.
TEST(PdfSecurity, PermissionValues) {
  struct Case {
    TfrxPDFEncBits flags;
    int32_t p;
  } cases[] = {
      {frxPDFAllEncBits, -4},
      {0, -64},
      {frxPDFEncBit(ePrint), -60},
      {static_cast<TfrxPDFEncBits>(frxPDFEncBit(eCopy) | frxPDFEncBit(eAnnot)), -16},
  };
  for (const Case& c : cases) {
    auto f = frxCreateNoRegister<TfrxPDFExport>();
    f->SetProtectionFlags(c.flags);
    EXPECT_EQ(f->EncBits(), c.p);
    f->SetUserPassword("u");
    const std::string pdf = ExportOnePage(*f);
    // The line break after the number makes it match in full, so -6 could not pass for -64. The
    // search also fixes the order of the entries.
    EXPECT_NE(pdf.find("/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n/P " + std::to_string(c.p) + "\r\n"),
              std::string::npos);
  }
  // A filter never given flags grants everything.
  EXPECT_EQ(frxCreateNoRegister<TfrxPDFExport>()->EncBits(), -4);
}

// A password is filled up to 32 bytes from the start of the padding string, whatever its own
// length: after "ab" the padding begins with its first byte, not its third. A password of 40
// characters is cut to its first 32.
TEST(PdfSecurity, PadPassword) {
  EXPECT_EQ(TfrxPDFExport::PadPassword("").substr(0, 4), "\x28\xBF\x4E\x5E");
  EXPECT_EQ(TfrxPDFExport::PadPassword("ab").substr(0, 4), "ab\x28\xBF");
  EXPECT_EQ(TfrxPDFExport::PadPassword(std::string(40, 'x')), std::string(32, 'x'));
}

TEST(PdfSecurity, OwnerPasswordTakesTheUserPassword) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetUserPassword("secret");
  const std::string pdf = ExportOnePage(*f);
  // Read after the export: the filter itself then holds the user password as owner password, not
  // just the written file.
  EXPECT_EQ(f->OwnerPassword(), "secret");
  EXPECT_NE(pdf.find("/Encrypt "), std::string::npos);
  // Strings become encrypted literals, never hexadecimal text.
  EXPECT_EQ(pdf.find("/Title <"), std::string::npos);
  EXPECT_NE(pdf.find("/Title ("), std::string::npos);
  EXPECT_EQ(pdf.find("secret"), std::string::npos);
}

// PDF/A wins over a password that was already set: the export goes through without encryption
// instead of failing, and fonts are embedded all the same.
TEST(PdfSecurity, PdfAIsNeverEncrypted) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetUserPassword("u");
  f->SetPdfA(true);
  const std::string pdf = ExportOnePage(*f);
  EXPECT_EQ(pdf.find("/Encrypt"), std::string::npos);
  EXPECT_TRUE(f->EmbeddedFonts());
}

TEST(PdfSecurity, ProtectedDocumentEmbedsFonts) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetOwnerPassword("o");
  ExportOnePage(*f);
  // The page has no text, so this is the filter's setting being switched on by the protection, not
  // a result of fonts in use.
  EXPECT_TRUE(f->EmbeddedFonts());
  // The fallback works one way only: an owner password alone leaves the user password empty.
  EXPECT_EQ(f->UserPassword(), "");
}

// The object key and the user entry recomputed from their definition, independently of the
// writer's code path: U must be RC4 of MD5(padding + ID) under the file key, 20 rounds.
TEST(PdfSecurity, UserEntryMatchesTheFileKey) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetUserPassword("user");
  f->SetOwnerPassword("owner");
  // The export has to come first: the file ID, the key and the user entry read below all belong to
  // this one document.
  ExportOnePage(*f);
  const std::string pad = TfrxPDFExport::PadPassword("");
  std::string id;
  // The file ID is kept as 32 hexadecimal digits, but the digest takes its 16 raw bytes, so each
  // pair of digits becomes one byte: "1F" gives 31.
  for (size_t i = 0; i < 32; i += 2) id += static_cast<char>(std::stoi(f->FileID().substr(i, 2), nullptr, 16));
  TCryptoMD5 md5;
  md5.Push(pad.data(), 32);
  md5.Push(id.data(), 16);
  std::array<uint8_t, 16> u;
  md5.GetDigest(u.data(), 16);
  // Each round encrypts the result of the round before in place, with every key byte XORed with
  // the round number. Round 0 therefore uses the file key itself, and round 19 is the last of the
  // 20.
  for (int i = 0; i <= 19; ++i) {
    std::array<uint8_t, 16> k;
    for (int j = 0; j < 16; ++j) k[j] = static_cast<uint8_t>(f->EncKey()[j] ^ i);
    // RC4 keeps a running state, so each round needs a fresh cipher set up with its own key.
    TCryptoRC4 rc4;
    rc4.Init(k.data(), 16);
    rc4.Encrypt(u.data(), 16);
  }
  for (int j = 0; j < 16; ++j) EXPECT_EQ(f->UPass()[j], u[j]) << j;
  // Only the first 16 bytes of the entry carry the result; the writer fills the other half with
  // zeros.
  for (int j = 16; j < 32; ++j) EXPECT_EQ(f->UPass()[j], 0) << j;
}

// Skipping in SetUp keeps the test body from running, so a machine without qpdf reports these
// tests as skipped, not failed.
class PdfSecurityReader : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  }
};

TEST_F(PdfSecurityReader, PasswordsOpenTheDocument) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetUserPassword("user pw");
  f->SetOwnerPassword("owner pw");
  f->SetProtectionFlags(frxPDFEncBit(ePrint));
  f->SetTitle(u"Спецификация (лотки)");
  const std::string pdf = ExportOnePage(*f);
  TempFile file(".pdf");
  WriteBytes(file.Path(), pdf);
  int rc = -1;
  std::string out = RunCommand("qpdf --password='user pw' --show-encryption " + file.Path() + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("R = 3"), std::string::npos) << out;
  EXPECT_NE(out.find("P = -60"), std::string::npos) << out;
  EXPECT_NE(out.find("User password = user pw"), std::string::npos) << out;
  out = RunCommand("qpdf --password='owner pw' --show-encryption " + file.Path() + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("Supplied password is owner password"), std::string::npos) << out;
  out = RunCommand("qpdf --password='wrong' --check " + file.Path() + " 2>&1", &rc);
  EXPECT_NE(rc, 0) << out;
  EXPECT_NE(out.find("invalid password"), std::string::npos) << out;
  out = QpdfCheck(pdf, &rc, "user pw");
  EXPECT_EQ(rc, 0) << out;

  // Decrypted, the title and the page content read as in an unprotected file.
  TempFile plain(".pdf");
  // The qdf form leaves the streams uncompressed, so the fill operator can be found as plain text
  // in the decrypted file.
  RunCommand("qpdf --password='user pw' --decrypt --qdf --object-streams=disable " + file.Path() + " " +
                 plain.Path() + " 2>&1",
             &rc);
  ASSERT_EQ(rc, 0);
  const std::string decrypted = ReadFileBytes(Utf8ToUnicode(plain.Path()));
  EXPECT_NE(decrypted.find("0.00 1.00 0.00 rg"), std::string::npos);
  // The JSON form gives strings as UTF-8, so the title can be compared directly with the source
  // text, brackets included.
  EXPECT_NE(RunCommand("qpdf --password='user pw' --json " + file.Path() + " 2>/dev/null").find("Спецификация (лотки)"),
            std::string::npos);
}

// A password typed in Latin or Cyrillic letters opens the file when typed the same way in
// qpdf, poppler and pypdf, and the file opens with no other. Cyrillic passwords take the
// handler's Unicode revision (AES-256, UTF-8 passwords); Latin ones keep revision 3.
TEST_F(PdfSecurityReader, LatinAndCyrillicPasswordsOpenInEveryReader) {
  struct Case {
    const char16_t* User;
    const char16_t* Owner;
    const char* Revision;
  } cases[] = {{u"user pw", u"owner pw", "R = 3"}, {u"пароль1", u"Владелец Ёж", "R = 6"}};
  for (const Case& c : cases) {
    // The filter takes the passwords as UTF-16 text, while the command lines of the readers need
    // the same passwords in UTF-8.
    const std::string user = UnicodeToUtf8(c.User), owner = UnicodeToUtf8(c.Owner);
    auto f = frxCreateNoRegister<TfrxPDFExport>();
    f->SetUserPasswordText(c.User);
    f->SetOwnerPasswordText(c.Owner);
    f->SetTitle(u"Спецификация");
    auto page = A4Page(10);
    auto memo = std::make_unique<TfrxMemoView>(nullptr);
    memo->SetLeft(40);
    memo->SetTop(40);
    memo->SetWidth(400);
    memo->SetHeight(30);
    memo->Memo()->SetText(u"Секретный текст Secret");
    const std::string pdf = ExportPages(*f, {page.get()}, {{memo.get()}});
    TempFile file(".pdf");
    WriteBytes(file.Path(), pdf);
    int rc = -1;
    std::string out = RunCommand("qpdf --password='" + user + "' --show-encryption " + file.Path() + " 2>&1", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find(c.Revision), std::string::npos) << out;
    out = QpdfCheck(pdf, &rc, user);
    EXPECT_EQ(rc, 0) << user << ": " << out;
    out = QpdfCheck(pdf, &rc, owner);
    EXPECT_EQ(rc, 0) << owner << ": " << out;
    // With no password given the check must fail, which shows that the file does not open with an
    // empty one.
    out = QpdfCheck(pdf, &rc);
    EXPECT_NE(rc, 0) << out;
    // This reader and pypdf below are optional: where one is missing, the case still counts with
    // the qpdf checks above.
    if (HaveTool("pdftotext")) {
      out = RunCommand("pdftotext -enc UTF-8 -upw '" + user + "' " + file.Path() + " - 2>&1", &rc);
      EXPECT_EQ(rc, 0) << out;
      EXPECT_NE(out.find("Секретный текст Secret"), std::string::npos) << out;
      out = RunCommand("pdftotext -enc UTF-8 " + file.Path() + " - 2>&1", &rc);
      EXPECT_NE(rc, 0) << out;
    }
    const std::string py = fonttest::FindPython("pypdf");
    if (!py.empty()) {
      TempFile script(".py");
      // The script opens the file anew for the second attempt, so the wrong password cannot affect
      // the right one. decrypt returns 0 when a password is refused and another number when it is
      // accepted, hence the checks for "wrong 0" and against "user 0".
      WriteBytes(script.Path(),
                 "import sys\nfrom pypdf import PdfReader\n"
                 "r = PdfReader(sys.argv[1])\n"
                 "print('wrong', int(r.decrypt('wrong')))\n"
                 "r = PdfReader(sys.argv[1])\n"
                 "print('user', int(r.decrypt(sys.argv[2])))\n"
                 "print(r.pages[0].extract_text())\n"
                 "print(r.metadata.title)\n");
      out = RunCommand(py + " " + script.Path() + " " + file.Path() + " '" + user + "' 2>&1", &rc);
      EXPECT_EQ(rc, 0) << out;
      EXPECT_NE(out.find("wrong 0"), std::string::npos) << out;
      EXPECT_EQ(out.find("user 0"), std::string::npos) << out;
      EXPECT_NE(out.find("Секретный текст Secret"), std::string::npos) << out;
      EXPECT_NE(out.find("Спецификация"), std::string::npos) << out;
    }
  }
}

// Latin letters without accents and Cyrillic letters pass, also mixed with digits and blanks. One
// character outside the code page is enough to refuse the whole password, as the single ä in the
// last case shows.
TEST(PdfSecurity, TheDialogTakesOnlyPasswordsTheCodePageHolds) {
  EXPECT_TRUE(TfrxPDFExportDialog::PasswordFits(u"пароль1"));
  EXPECT_TRUE(TfrxPDFExportDialog::PasswordFits(u"user pw"));
  EXPECT_FALSE(TfrxPDFExportDialog::PasswordFits(u"密码"));
  EXPECT_FALSE(TfrxPDFExportDialog::PasswordFits(u"pässwort"));
}

}  // namespace
}  // namespace vemora
