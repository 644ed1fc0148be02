var F: TForm; E: TEdit; CB: TComboBox; B: TButton; L: TListBox; P: TPanel; R, changes: Integer;
procedure OkClick(Sender: TObject);
begin F.ModalResult := mrOk; end;
procedure ComboChange(Sender: TObject);
begin changes := changes + 1; end;
procedure EditExit(Sender: TObject);
begin changes := changes + 10; end;
begin
  F := TForm.Create(nil); F.Caption := 'Параметры'; F.Width := 320; F.Height := 140;
  F.BorderStyle := bsDialog; F.Position := poScreenCenter;
  P := TPanel.Create(F); P.Parent := F; P.Align := alBottom; P.Height := 30;
  E := TEdit.Create(F); E.Parent := F; E.SetBounds(8, 8, 200, 21); E.OnExit := 'EditExit';
  CB := TComboBox.Create(F); CB.Parent := F; CB.Style := csDropDownList; CB.SetBounds(8, 40, 200, 21);
  CB.Items.Add('Лотки'); CB.Items.Add('Крепёж'); CB.ItemIndex := 0; CB.OnChange := 'ComboChange';
  L := TListBox.Create(F); L.Parent := F; L.MultiSelect := True; L.Items.Add('a'); L.Selected[0] := True;
  B := TButton.Create(P); B.Parent := P; B.Caption := 'OK'; B.SetBounds(8, 2, 75, 25);
  B.OnClick := 'OkClick';
  F.Show; E.SetFocus; Application.ProcessMessages;
  R := F.ShowModal;
  E.Text := E.Text + IntToStr(R);
  F.Free;
end.
