var Bmp: TBitmap; L: TStringList; P: TPen; i, tw: Integer;
begin
  Bmp := TBitmap.Create; Bmp.Width := 20; Bmp.Height := 10;
  Bmp.Canvas.Brush.Color := clWhite; Bmp.Canvas.Rectangle(0, 0, 20, 10);
  Bmp.Canvas.Pen.Color := clRed; Bmp.Canvas.MoveTo(0, 5); Bmp.Canvas.LineTo(20, 5);
  Bmp.Canvas.Font.Height := -100000; Bmp.Canvas.TextOut(0, 0, 'Лоток');
  Bmp.Canvas.Pixels[1, 1] := clBlue; tw := Bmp.Canvas.TextWidth('WWW');
  Bmp.Free;
  P := TPen.Create; P.Style := psDot; P.Mode := pmXor; P.Width := 3; P.Free;
  L := TStringList.Create; L.Sorted := True;
  for i := 0 to 20 do L.Add(IntToStr(i * 7 mod 13));
  L.Text := L.CommaText; L.Free;
end.
