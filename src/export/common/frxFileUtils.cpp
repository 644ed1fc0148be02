/*
 * Does the file system work around an export: deletes a folder tree depth first, scans the
 * system's MIME table afresh on each lookup, and fixes the output name in the filter itself. The
 * three functions share no state. Failures raise no error here: a deletion goes on, a lookup gives
 * an empty string, and a temporary name that could not be created leaves the filter's name empty.
 */
#include "export/common/frxFileUtils.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/frxExportFilter.h"
#include "report/frxReport.h"

namespace vemora {

void RemoveDirectoryTree(const UnicodeString& Path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root(UnicodeToUtf8(Path));
  if (!fs::is_directory(fs::symlink_status(root, ec))) return;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, which the loop condition tests, so one entry that cannot be deleted does
    // not end the walk.
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      RemoveDirectoryTree(Utf8ToUnicode(it->path().string()));
    else
      fs::remove(it->path(), ignored);
  }
  fs::remove(root, ec);
}

UnicodeString LookupMimeTypeOfExtension(const UnicodeString& Key) {
  if (Key.size() < 2 || Key[0] != u'.') return UnicodeString();
  // The table lists extensions without the dot, so ".PNG" is looked up as "png".
  const std::string ext = UnicodeToUtf8(LowerCase(Key.substr(1)));
  std::ifstream table("/etc/mime.types");
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string type, candidate;
    if (!(fields >> type)) continue;
    while (fields >> candidate)
      if (candidate == ext) return Utf8ToUnicode(type);
  }
  return UnicodeString();
}

bool frxSettleExportFileName(TfrxCustomExportFilter& Filter, const UnicodeString& Ext) {
  if (Filter.SlaveExport() && Filter.FileName().empty()) {
    const UnicodeString reportName = Filter.Report() ? Filter.Report()->FileName() : UnicodeString();
    if (!reportName.empty()) {
      std::string tmpl = UnicodeToUtf8(frxTempFolderPath()) + "frXXXXXX";
      if (::mkdtemp(tmpl.data()))
        Filter.SetFileName(Utf8ToUnicode(tmpl) + u"/" + ChangeFileExt(ExtractFileName(reportName), Ext));
    } else {
      const std::string ext = UnicodeToUtf8(Ext);
      std::string tmpl = UnicodeToUtf8(frxTempFolderPath()) + "frXXXXXX" + ext;
      // mkstemps needs the suffix length to find the X's before it, 4 for ".pdf", and writes the
      // chosen name back into tmpl.
      const int fd = ::mkstemps(tmpl.data(), static_cast<int>(ext.size()));
      if (fd >= 0) {
        ::close(fd);
        Filter.SetFileName(Utf8ToUnicode(tmpl));
      }
    }
  }
  // Also reached with an empty name when mkdtemp or mkstemps failed.
  if (Filter.FileName().empty() && !Filter.Stream()) return false;
  if (!Filter.FileName().empty() && Filter.FileName().find(u'/') == UnicodeString::npos && !Filter.DefaultPath().empty())
    Filter.SetFileName(IncludeTrailingPathDelimiter(Filter.DefaultPath()) + Filter.FileName());
  return true;
}

}  // namespace vemora
