#pragma once
// Helpers shared by the report-root tests: reports built in code, template text in and out.

#include <string>

#include "platform/rtl/Streams.h"
#include "report/frxReport.h"

namespace vemora::test {

// The template bytes a report writes.
std::string SaveReportBytes(TfrxReport& Report);
// Loads template bytes into the report.
void LoadReportBytes(TfrxReport& Report, const std::string& Bytes);
// A report holding one object of every report-root class (report, report page, data page,
// dialog page, every band kind, subreport, user dataset, database dataset base), each with
// non-default values in its published properties.
void BuildAllClassesReport(TfrxReport& Report);
// The options a report keeps across a load, set as BuildAllClassesReport sets them.
void ConfigureHostOptions(TfrxReport& Report);
// Empty when equal; else the first differing place of both texts.
std::string FirstDifference(const std::string& a, const std::string& b);
// The file of the all-classes template fixture.
std::string AllClassesFixturePath();
std::string ReadFileText(const std::string& Path);

}  // namespace vemora::test
