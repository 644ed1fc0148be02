#pragma once
// The export filters' texts: captions, file filters, default extensions, descriptions and
// progress texts, by numeric id (8000 .. 9513) or by key, in the process-wide string resources
// (frxResources().Get(u"CSVExport"), frxGet(8850)). They are added at start-up.

#include <string_view>

namespace vemora {

// The table as a string-table document (UTF-8, one line).
std::string_view frxExportResourcesXML();
// Adds the table to the string resources; once per process, later calls do nothing.
void frxRegisterExportResources();

}  // namespace vemora
