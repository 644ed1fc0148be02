#include "report/Resources.h"

namespace vemora {

std::string_view frxBuiltInResourcesRu() {
  static constexpr std::string_view kTable = R"xml(<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1251">
<StrRes Name="1" Text="ОК"/>
<StrRes Name="2" Text="Отмена"/>
<StrRes Name="mbError" Text="Ошибка"/>
<StrRes Name="clErrors" Text="Были обнаружены следующие ошибки:"/>
</Resources>
)xml";
  return kTable;
}

}  // namespace vemora
