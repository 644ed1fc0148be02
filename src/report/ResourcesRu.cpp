/*
 * Supplies the default texts as one constant document, which frxResourcesInstance feeds to AddXML
 * while it creates the single instance. From there LoadFromStream walks the StrRes elements and
 * stores each Name and Text pair through AddW. Numeric names are reached through frxGet, so
 * frxGet(2) looks up "2" and yields "Отмена"; the other names are passed to Get as they are. The
 * seventeen names that FSMessages asks for are here too, so the script engine's messages have
 * texts from the start. A table loaded later replaces only the keys it contains, and the rest keep
 * the texts given here.
 */
#include "report/Resources.h"

namespace vemora {

// The built-in Russian string table. It is kept as the string-table document itself, so this file
// is the one place its texts live; a text holding a double quote is stored escaped twice.
std::string_view frxBuiltInResourcesRu() {
  // The raw literal needs no C++ escapes and ends only at a closing parenthesis followed by xml
  // and a quote. The XML declaration must stay right after the opening parenthesis, as XML allows
  // nothing before it. In clDSNotExist, &#38;#34; becomes &#34; when the attribute is read and a
  // double quote in frxUnescapeXMLChars. Names must differ by more than letter case, or the later
  // text silently replaces the earlier. Keep the %s and %d marks in their order, and the trailing
  // spaces, as in "Неизвестный тип: ", which separate the text from what follows it.
  static constexpr std::string_view kTable = R"xml(<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1251">
<StrRes Name="1" Text="ОК"/>
<StrRes Name="2" Text="Отмена"/>
<StrRes Name="3" Text="Все"/>
<StrRes Name="4" Text="Текущая"/>
<StrRes Name="5" Text="Номера:"/>
<StrRes Name="6" Text="Разрывы страниц"/>
<StrRes Name="7" Text="Страницы"/>
<StrRes Name="8" Text="Опции"/>
<StrRes Name="9" Text="Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12"/>
<StrRes Name="100" Text="Предварительный просмотр"/>
<StrRes Name="101" Text="Печать"/>
<StrRes Name="102" Text="Печать"/>
<StrRes Name="103" Text="Открыть"/>
<StrRes Name="104" Text="Открыть"/>
<StrRes Name="105" Text="Сохранить"/>
<StrRes Name="106" Text="Сохранить"/>
<StrRes Name="107" Text="Экспорт"/>
<StrRes Name="108" Text="Экспорт"/>
<StrRes Name="109" Text="Найти"/>
<StrRes Name="110" Text="Найти"/>
<StrRes Name="111" Text="Страница целиком"/>
<StrRes Name="112" Text="Показать страницу целиком"/>
<StrRes Name="113" Text="По ширине"/>
<StrRes Name="114" Text="Масштаб по ширине страницы"/>
<StrRes Name="115" Text="100%"/>
<StrRes Name="116" Text="Масштаб 100%"/>
<StrRes Name="117" Text="Две страницы"/>
<StrRes Name="118" Text="Показать две страницы"/>
<StrRes Name="119" Text="Масштаб"/>
<StrRes Name="120" Text="Поля"/>
<StrRes Name="121" Text="Свойства страницы"/>
<StrRes Name="122" Text="Закрыть"/>
<StrRes Name="123" Text="Закрыть окно просмотра"/>
<StrRes Name="124" Text="Увеличить"/>
<StrRes Name="125" Text="Увеличить"/>
<StrRes Name="126" Text="Уменьшить"/>
<StrRes Name="127" Text="Уменьшить"/>
<StrRes Name="128" Text="Дерево"/>
<StrRes Name="129" Text="Дерево отчета"/>
<StrRes Name="130" Text="Миниатюры"/>
<StrRes Name="131" Text="Миниатюры"/>
<StrRes Name="132" Text="Правка"/>
<StrRes Name="133" Text="Редактировать страницу"/>
<StrRes Name="134" Text="Первая"/>
<StrRes Name="135" Text="На первую страницу"/>
<StrRes Name="136" Text="Предыдущая"/>
<StrRes Name="137" Text="На предыдущую страницу"/>
<StrRes Name="138" Text="Следующая"/>
<StrRes Name="139" Text="На следующую страницу"/>
<StrRes Name="140" Text="Последняя"/>
<StrRes Name="141" Text="На последнюю страницу"/>
<StrRes Name="142" Text="Номер страницы"/>
<StrRes Name="150" Text="Во весь экран"/>
<StrRes Name="151" Text="Сохранить в PDF"/>
<StrRes Name="152" Text="Отослать по E-mail"/>
<StrRes Name="153" Text="Страница"/>
<StrRes Name="200" Text="Печать"/>
<StrRes Name="201" Text="Принтер"/>
<StrRes Name="202" Text="Страницы"/>
<StrRes Name="203" Text="Количество"/>
<StrRes Name="204" Text="Разобрать по копиям"/>
<StrRes Name="205" Text="Копии"/>
<StrRes Name="206" Text="Печатать"/>
<StrRes Name="207" Text="Прочее"/>
<StrRes Name="208" Text="Где:"/>
<StrRes Name="209" Text="Свойства..."/>
<StrRes Name="210" Text="Печать в файл"/>
<StrRes Name="211" Text="Порядок"/>
<StrRes Name="212" Text="Имя:"/>
<StrRes Name="213" Text="Режим печати"/>
<StrRes Name="214" Text="Печатать на листе"/>
<StrRes Name="216" Text="Дуплекс"/>
<StrRes Name="300" Text="Искать текст"/>
<StrRes Name="301" Text="Текст:"/>
<StrRes Name="302" Text="Настройки поиска"/>
<StrRes Name="303" Text="Искать назад"/>
<StrRes Name="304" Text="Искать с начала"/>
<StrRes Name="305" Text="Различать регистр"/>
<StrRes Name="306" Text="Найти все"/>
<StrRes Name="400" Text="Настройки страницы"/>
<StrRes Name="401" Text="Ширина"/>
<StrRes Name="402" Text="Высота"/>
<StrRes Name="403" Text="Размер"/>
<StrRes Name="404" Text="Ориентация"/>
<StrRes Name="405" Text="Левое"/>
<StrRes Name="406" Text="Верхнее"/>
<StrRes Name="407" Text="Правое"/>
<StrRes Name="408" Text="Нижнее"/>
<StrRes Name="409" Text="Поля"/>
<StrRes Name="410" Text="Портретная"/>
<StrRes Name="411" Text="Альбомная"/>
<StrRes Name="412" Text="Прочее"/>
<StrRes Name="413" Text="Применить к текущей странице"/>
<StrRes Name="414" Text="Применить ко всем страницам"/>
<StrRes Name="500" Text="Печать в файл"/>
<StrRes Name="501" Text="Принтер:"/>
<StrRes Name="502" Text="Копии:"/>
<StrRes Name="503" Text="Страницы:"/>
<StrRes Name="504" Text="Порядок печати"/>
<StrRes Name="505" Text="Масштаб печати"/>
<StrRes Name="506" Text="Поля печати"/>
<StrRes Name="507" Text="Печать в файл"/>
<StrRes Name="508" Text="Имя файла:"/>
<StrRes Name="509" Text="Все файлы (*.*)|*.*"/>
<StrRes Name="510" Text="Файл печати (*.prn)|*.prn"/>
<StrRes Name="600" Text="Раскрыть все"/>
<StrRes Name="601" Text="Свернуть все"/>
<StrRes Name="zmPageWidth" Text="По ширине"/>
<StrRes Name="zmWholePage" Text="Страница целиком"/>
<StrRes Name="ppAll" Text="Все страницы"/>
<StrRes Name="ppOdd" Text="Нечетные страницы"/>
<StrRes Name="ppEven" Text="Четные страницы"/>
<StrRes Name="pgDefault" Text="По умолчанию"/>
<StrRes Name="pmDefault" Text="По умолчанию"/>
<StrRes Name="pmSplit" Text="Разрезать большие страницы"/>
<StrRes Name="pmJoin" Text="Объединять маленькие страницы"/>
<StrRes Name="pmScale" Text="Масштабировать"/>
<StrRes Name="poDirect" Text="Прямой (1-9)"/>
<StrRes Name="poReverse" Text="Обратный (9-1)"/>
<StrRes Name="mbConfirm" Text="Подтверждение"/>
<StrRes Name="mbError" Text="Ошибка"/>
<StrRes Name="mbInfo" Text="Информация"/>
<StrRes Name="xrCantFindClass" Text="Не удалось найти класс"/>
<StrRes Name="prVirtual" Text="Виртуальный"/>
<StrRes Name="prDefault" Text="По умолчанию"/>
<StrRes Name="prCustom" Text="Пользовательский"/>
<StrRes Name="enUnconnHeader" Text="Не подключенный header/footer"/>
<StrRes Name="enUnconnGroup" Text="Нет дата-бэнда для группы"/>
<StrRes Name="enUnconnGFooter" Text="Нет заголовка группы"/>
<StrRes Name="enBandPos" Text="Неправильно расположен бэнд:"/>
<StrRes Name="dbNotConn" Text="Компонент %s не подключен к данным"/>
<StrRes Name="dbFldNotFound" Text="Поле не найдено:"/>
<StrRes Name="clDSNotIncl" Text="(компонент не включен в Report.DataSets)"/>
<StrRes Name="clUnknownVar" Text="Неизвестная переменная или поле БД:"/>
<StrRes Name="clScrError" Text="Ошибка в скрипте %s: %s"/>
<StrRes Name="clDSNotExist" Text="Набор данных &#38;#34;%s&#38;#34; не найден"/>
<StrRes Name="clErrors" Text="Были обнаружены следующие ошибки:"/>
<StrRes Name="clExprError" Text="Ошибка в выражении"/>
<StrRes Name="clZA3files" Text="Готовый отчет"/>
<StrRes Name="clComprPreparedRepFilter" Text="Compressed prepared report (*.za3)|*.za3"/>
<StrRes Name="clSaving" Text="Сохраняется файл..."/>
<StrRes Name="clCancel" Text="Отмена"/>
<StrRes Name="clClose" Text="Закрыть"/>
<StrRes Name="clPrinting" Text="Печатается документ..."/>
<StrRes Name="clLoading" Text="Загружается файл..."/>
<StrRes Name="clPageOf" Text="Страница %d из %d"/>
<StrRes Name="clOf" Text="из %d"/>
<StrRes Name="clFirstPass" Text="Первый проход: страница "/>
<StrRes Name="clNoPrinters" Text="В вашей системе не установлено принтеров"/>
<StrRes Name="clDecompressError" Text="Ошибка распаковки данных"/>
<StrRes Name="crFillMx" Text="Заполняется кросс-таблица..."/>
<StrRes Name="crBuildMx" Text="Строится кросс-таблица..."/>
<StrRes Name="prRunningFirst" Text="Первый проход: страница %d"/>
<StrRes Name="prRunning" Text="Готовится страница %d"/>
<StrRes Name="prPrinting" Text="Печатается страница %d"/>
<StrRes Name="prExporting" Text="Экспорт страницы %d"/>
<StrRes Name="uCm" Text="см"/>
<StrRes Name="uInch" Text="in"/>
<StrRes Name="uPix" Text="пикс."/>
<StrRes Name="uChar" Text="симв."/>
<StrRes Name="dupDefault" Text="По умолчанию"/>
<StrRes Name="dupVert" Text="Вертикальный"/>
<StrRes Name="dupHorz" Text="Горизонтальный"/>
<StrRes Name="dupSimpl" Text="Не использовать"/>
<StrRes Name="SLangNotFound" Text="Язык '%s' не найден"/>
<StrRes Name="SInvalidLanguage" Text="Ошибка в описании языка"/>
<StrRes Name="SIdRedeclared" Text="Идентификатор переопределен: "/>
<StrRes Name="SUnknownType" Text="Неизвестный тип: "/>
<StrRes Name="SIncompatibleTypes" Text="Несовместимые типы"/>
<StrRes Name="SIdUndeclared" Text="Неопределенный идентификатор: "/>
<StrRes Name="SClassRequired" Text="Ожидается класс"/>
<StrRes Name="SIndexRequired" Text="Ожидается индекс"/>
<StrRes Name="SStringError" Text="Строка не имеет свойств или методов"/>
<StrRes Name="SClassError" Text="Класс %s не содержит свойства по умолчанию"/>
<StrRes Name="SArrayRequired" Text="Ожидается массив"/>
<StrRes Name="SVarRequired" Text="Ожидается переменная"/>
<StrRes Name="SNotEnoughParams" Text="Недостаточно параметров"/>
<StrRes Name="STooManyParams" Text="Слишком много параметров"/>
<StrRes Name="SLeftCantAssigned" Text="Левая часть выражения не может быть присвоена"/>
<StrRes Name="SForError" Text="Переменная цикла FOR должна быть числовой"/>
<StrRes Name="SEventError" Text="Обработчик события должен быть процедурой"/>
<StrRes Name="clStrNotFound" Text="Текст не найден"/>
<StrRes Name="clCantRen" Text="Невозможно переименовать %s, объект был объявлен в родительском отчёте"/>
<StrRes Name="clCirRefNotAllow" Text="Circular child reference is not allowed"/>
<StrRes Name="clDupName" Text="Duplicate name"/>
<StrRes Name="clErrorInExp" Text="Error in Calc expression:"/>
<StrRes Name="expMtm" Text="Строится таблица экспорта..."/>
<StrRes Name="erInvalidImg" Text="Неверный формат изображения"/>
<StrRes Name="ReportTitle" Text="ReportTitle"/>
<StrRes Name="ReportSummary" Text="ReportSummary"/>
<StrRes Name="PageHeader" Text="PageHeader"/>
<StrRes Name="PageFooter" Text="PageFooter"/>
<StrRes Name="Header" Text="Header"/>
<StrRes Name="Footer" Text="Footer"/>
<StrRes Name="MasterData" Text="MasterData"/>
<StrRes Name="DetailData" Text="DetailData"/>
<StrRes Name="SubdetailData" Text="SubdetailData"/>
<StrRes Name="Data4" Text="Data4"/>
<StrRes Name="Data5" Text="Data5"/>
<StrRes Name="Data6" Text="Data6"/>
<StrRes Name="GroupHeader" Text="GroupHeader"/>
<StrRes Name="GroupFooter" Text="GroupFooter"/>
<StrRes Name="Child" Text="Child"/>
<StrRes Name="ColumnHeader" Text="ColumnHeader"/>
<StrRes Name="ColumnFooter" Text="ColumnFooter"/>
<StrRes Name="Overlay" Text="Overlay"/>
<StrRes Name="2_5_interleaved" Text="2_5_interleaved"/>
<StrRes Name="2_5_industrial" Text="2_5_industrial"/>
<StrRes Name="2_5_matrix" Text="2_5_matrix"/>
<StrRes Name="Code39" Text="Code39"/>
<StrRes Name="Code39 Extended" Text="Code39 Extended"/>
<StrRes Name="Code128A" Text="Code128A"/>
<StrRes Name="Code128B" Text="Code128B"/>
<StrRes Name="Code128C" Text="Code128C"/>
<StrRes Name="Code93" Text="Code93"/>
<StrRes Name="Code93 Extended" Text="Code93 Extended"/>
<StrRes Name="MSI" Text="MSI"/>
<StrRes Name="PostNet" Text="PostNet"/>
<StrRes Name="Codebar" Text="Codebar"/>
<StrRes Name="EAN8" Text="EAN8"/>
<StrRes Name="EAN13" Text="EAN13"/>
<StrRes Name="UPC_A" Text="UPC_A"/>
<StrRes Name="UPC_E0" Text="UPC_E0"/>
<StrRes Name="UPC_E1" Text="UPC_E1"/>
<StrRes Name="UPC Supp2" Text="UPC Supp2"/>
<StrRes Name="UPC Supp5" Text="UPC Supp5"/>
<StrRes Name="EAN128A" Text="EAN128A"/>
<StrRes Name="EAN128B" Text="EAN128B"/>
<StrRes Name="EAN128C" Text="EAN128C"/>
<StrRes Name="rpEditRep" Text="Редактировать отчет"/>
<StrRes Name="rpEditAlias" Text="Редактировать псевдонимы"/>
<StrRes Name="rave0" Text="Преобразование отчета"/>
<StrRes Name="rave1" Text="Не удалось открыть исходный отчет"/>
<StrRes Name="rave2" Text="Объект не поддерживается:"/>
<StrRes Name="rave3" Text="Преобразуется страница"/>
<StrRes Name="rave4" Text="Преобразование завершено"/>
</Resources>
)xml";
  // Only a pointer and a length are returned. The view stays valid for the whole run because it
  // refers to a string literal, so a caller may keep it without copying; AddXML nevertheless makes
  // its own copy for the stream it parses. The length is fixed at compile time and includes the
  // line break after the closing Resources tag.
  return kTable;
}

}  // namespace vemora
