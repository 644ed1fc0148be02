#pragma once
// The Russian texts of the viewer's message dialog, each with its string-table id.

namespace vemora {

struct TResourceString {
  int Id;
  const char16_t* Text;
};

// Dialog captions.
inline constexpr TResourceString SMsgDlgWarning{65118, u"Внимание"};
inline constexpr TResourceString SMsgDlgError{65119, u"Ошибка"};
inline constexpr TResourceString SMsgDlgInformation{65088, u"Информация"};
inline constexpr TResourceString SMsgDlgConfirm{65089, u"Подтвердить"};
// Button captions; "&" marks the access key.
inline constexpr TResourceString SMsgDlgYes{65090, u"&Да"};
inline constexpr TResourceString SMsgDlgNo{65091, u"&Нет"};
inline constexpr TResourceString SMsgDlgOK{65092, u"OK"};
inline constexpr TResourceString SMsgDlgCancel{65093, u"Отмена"};
inline constexpr TResourceString SMsgDlgHelp{65094, u"&Помощь"};
inline constexpr TResourceString SMsgDlgAbort{65095, u"&Прервать"};
inline constexpr TResourceString SMsgDlgRetry{65096, u"&Повторить"};
inline constexpr TResourceString SMsgDlgIgnore{65097, u"&Игнорировать"};
inline constexpr TResourceString SMsgDlgAll{65098, u"&Все"};
inline constexpr TResourceString SMsgDlgNoToAll{65099, u"Н&ет для всех"};
inline constexpr TResourceString SMsgDlgYesToAll{65100, u"Да для &Всех"};
inline constexpr TResourceString SMsgDlgClose{65101, u"&Закрыть"};
// Raised when Ctrl+C cannot reach the clipboard.
inline constexpr TResourceString SCannotOpenClipboard{65102, u"Невозможно открыть буфер обмена"};

}  // namespace vemora
