var O: TOpenDialog; S: TSaveDialog; C: TColorDialog; Fd: TFontDialog; r: Integer; ok: Boolean; s1: String;
begin
  r := MessageDlg('Удалить?', mtConfirmation, mbYes + mbNo, 0);
  s1 := 'x'; ok := InputQuery('Заголовок', 'Имя:', s1); s1 := InputBox('a', 'b', 'c');
  O := TOpenDialog.Create(nil); O.Filter := 'Отчёт (*.za3)|*.za3'; O.Options := ofFileMustExist;
  if O.Execute then s1 := O.FileName; O.Free;
  S := TSaveDialog.Create(nil); S.DefaultExt := 'pdf'; ok := S.Execute; S.Free;
  C := TColorDialog.Create(nil); C.Color := clRed; if C.Execute then r := C.Color; C.Free;
  Fd := TFontDialog.Create(nil); if Fd.Execute then s1 := Fd.Font.Name; Fd.Free;
  ShowMessage(s1);
end.
