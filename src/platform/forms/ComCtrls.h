#pragma once
// The common controls a viewer window is built from: a plain custom control that lays its
// children out itself, a splitter, a tree view, pop-up menus, a tool bar with buttons bound to
// actions, and a status bar with panels; plus the hint window shown at a screen point.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/forms/ActnList.h"
#include "platform/forms/ProgressBar.h"
#include "platform/forms/ScrollingControl.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TImageList;

// A windowed control with no look of its own: it paints its background and tells its size
// changes, so that it can place its children itself.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TWinControl* AParent);
  // Background colour (0x00BBGGRR or a system colour).
  void SetColor(TColor v);
  // A one-pixel sunken border, or none.
  void SetBorder(bool v);
  // Client size (inside the border).
  int ClientWidth() const;
  int ClientHeight() const;
  TNotifyEvent OnResize;
  // Keys pressed while the control itself has the focus.
  TKeyEvent OnKeyDown;
  // Called by the layer.
  void DoResize() {
    Resize();
    if (OnResize) OnResize(this);
  }

 protected:
  virtual void Resize() {}
};

// A bar the user drags to resize the control beside it; OnMoved gets the distance dragged.
class TSplitter : public TControl {
 public:
  // Vertical (a bar between left and right neighbours) or horizontal.
  TSplitter(TWinControl* AParent, bool AVertical = true);
  std::function<void(TComponent* Sender, int Delta)> OnMoved;
};

class TTreeView;

// A node of a tree view; the view owns its nodes.
class TTreeNode {
 public:
  UnicodeString Text() const;
  void SetText(const UnicodeString& v);
  TTreeNode* Parent() const { return FParent; }
  int Count() const { return static_cast<int>(FChildren.size()); }
  TTreeNode* Item(int Index) const { return FChildren.at(static_cast<size_t>(Index)); }
  // Free use of the owner: two numbers and an object the node does not own.
  int64_t Data = 0;
  int64_t Data2 = 0;
  void* Object = nullptr;
  void Expand(bool Recurse);

 private:
  friend class TTreeView;
  TTreeView* FTree = nullptr;
  TTreeNode* FParent = nullptr;
  std::vector<TTreeNode*> FChildren;
  void* FItem = nullptr;  // the widget's item
};

class TTreeView : public TControl {
 public:
  explicit TTreeView(TWinControl* AParent);
  ~TTreeView() override;
  // Adds a child of Parent (none: a top-level node) with the caption; returns it.
  TTreeNode* AddChild(TTreeNode* Parent, const UnicodeString& Caption);
  void Clear();
  // Top-level nodes.
  int Count() const { return static_cast<int>(FRoots.size()); }
  TTreeNode* Item(int Index) const { return FRoots.at(static_cast<size_t>(Index)); }
  // Every node, depth first.
  std::vector<TTreeNode*> AllNodes() const;
  void FullExpand();
  void FullCollapse();
  TTreeNode* Selected() const;
  // Selects the node (none: nothing); OnChange fires as when the user selects.
  void SetSelected(TTreeNode* Node);
  void BeginUpdate();
  void EndUpdate();
  // Scrolls the node to the top of the view.
  void MakeTop(TTreeNode* Node);
  void SetColor(TColor v);
  void SetPopupMenu(class TPopupMenu* Menu);
  // Acts as the user clicking the node: selects it (OnChange) and runs OnClick.
  void ClickNode(TTreeNode* Node);
  TNotifyEvent OnClick;
  TNotifyEvent OnChange;

  // Called by the layer.
  TTreeNode* NodeOf(void* Item) const;

 private:
  std::vector<std::unique_ptr<TTreeNode>> FNodes;
  std::vector<TTreeNode*> FRoots;
  bool FSelecting = false;
};

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  UnicodeString Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& v);
  int ImageIndex = -1;
  TAction* Action() const { return FAction; }
  // Takes the action's caption and runs it when clicked.
  void SetAction(TAction* a);
  TNotifyEvent OnClick;
  void Click();
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  // A separator line (an item captioned "-").
  bool IsLine() const { return FCaption == u"-"; }
  // Appends a sub-item ("-": a separator); the item owns it and shows its sub-items as a
  // submenu.
  TMenuItem* Add(const UnicodeString& Caption);
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }

 private:
  friend class TPopupMenu;
  // Creates the item's menu entry in the menu widget (a QMenu).
  void Attach(void* QMenu, TImageList* Images);
  void RefreshIcons(TImageList* Images);
  UnicodeString FCaption;
  TAction* FAction = nullptr;
  void* FQAction = nullptr;
  bool FVisible = true;
  bool FEnabled = true;
  std::vector<TMenuItem*> FItems;
  struct TSubMenu;
  std::unique_ptr<TSubMenu> FSubMenu;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  TImageList* Images = nullptr;
  // Appends an item (the menu owns it); "-" appends a separator.
  TMenuItem* Add(const UnicodeString& Caption);
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  // Shows the menu at a screen point.
  void Popup(int X, int Y);
  // For the layer: the menu widget.
  void* Menu() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  std::vector<TMenuItem*> FItems;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolBar;

class TToolButton : public TComponent {
 public:
  TToolButton(TToolBar* AToolBar, TToolButtonStyle AStyle);
  TToolButtonStyle Style() const { return FStyle; }
  TAction* Action() const { return FAction; }
  // Takes the action's image, hint and visibility and runs it when clicked.
  void SetAction(TAction* a);
  TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* m);
  // Drops the drop-down menu down under the button.
  void ShowMenu();
  // The screen point of the button's top-left corner.
  TPoint ScreenOrigin() const;
  bool ShowHint = true;
  // The action's hint when bound to one, else the button's own.
  UnicodeString Hint() const;
  void SetHint(const UnicodeString& v);
  // The action's caption when bound to one, else the button's own; shown only while the bar
  // shows captions.
  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& v);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int v);
  bool Visible() const;
  void SetVisible(bool v);
  bool Enabled() const;
  void SetEnabled(bool v);
  // The pressed state of a check button (a click toggles it before OnClick runs).
  bool Down() const;
  void SetDown(bool v);
  int Width() const;
  void SetWidth(int v);
  TNotifyEvent OnClick;
  // Right mouse button released over the button, at the button's client point.
  std::function<void(TComponent* Sender, int X, int Y)> OnRightMouseUp;
  void Click();

 private:
  friend class TToolBar;
  void Refresh();
  void ApplyLook();
  TToolBar* FToolBar;
  TToolButtonStyle FStyle;
  TAction* FAction = nullptr;
  TPopupMenu* FDropdownMenu = nullptr;
  int FImageIndex = -1;
  UnicodeString FHint;
  UnicodeString FCaption;
  int FFixedWidth = 0;
  void* FWidget = nullptr;
};

class TToolBar : public TControl {
 public:
  explicit TToolBar(TWinControl* AParent);
  void SetImages(TImageList* v) { FImages = v; }
  TImageList* Images() const { return FImages; }
  void SetButtonSize(int AWidth, int AHeight);
  int ButtonWidth() const { return FButtonWidth; }
  int ButtonHeight() const { return FButtonHeight; }
  // Appends a button (the bar owns it).
  TToolButton* AddButton(const UnicodeString& Name, TToolButtonStyle Style);
  int ButtonCount() const { return static_cast<int>(FButtons.size()); }
  TToolButton* Buttons(int Index) const { return FButtons.at(static_cast<size_t>(Index)); }
  // Places a control (a panel holding other controls, a button) after the items so far; its
  // owner stays the one it was created with.
  void AddControl(TControl& Control);
  // Buttons show their captions beside their pictures.
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool v);

 private:
  friend class TToolButton;
  TImageList* FImages = nullptr;
  int FButtonWidth = 23, FButtonHeight = 22;
  bool FShowCaptions = false;
  std::vector<TToolButton*> FButtons;
};

class TStatusBar : public TControl {
 public:
  explicit TStatusBar(TWinControl* AParent);
  // Appends a panel of that width; the last one takes what is left.
  void AddPanel(int Width);
  int PanelCount() const { return static_cast<int>(FTexts.size()); }
  UnicodeString PanelText(int Index) const { return FTexts.at(static_cast<size_t>(Index)); }
  void SetPanelText(int Index, const UnicodeString& Text);
  int PanelWidth(int Index) const { return FWidths.at(static_cast<size_t>(Index)); }
  void SetPanelWidth(int Index, int Width);

 private:
  std::vector<int> FWidths;
  std::vector<UnicodeString> FTexts;
  std::vector<void*> FLabels;
};

// Places the control along a side of its parent, or over what the other aligned controls
// leave (alClient). The parent lays its aligned children out whenever it or one of them changes
// size or visibility: top ones first, in the order they were created, then bottom, left, right,
// and client last.
void SetControlAlign(TControl& Control, TAlign Align);
// Lays the aligned children of the control out now.
void RealignControls(TWinControl& Parent);

// The menu pops up where the user asks for a context menu over the control or over any control
// inside it that has none of its own (none: no menu).
void SetContextMenu(TControl& Control, TPopupMenu* Menu);

// Posts a release request: the component is freed when the message loop next delivers it.
void PostRelease(TComponent* Component);

// Shows the application's hint window with Text at a screen point.
void ActivateHint(int ScreenX, int ScreenY, const UnicodeString& Text);
// The screen point of a control's client point.
TPoint ClientToScreen(const TControl& Control, int X, int Y);

}  // namespace vemora
