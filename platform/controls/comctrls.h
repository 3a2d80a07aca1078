#pragma once
// The tree view and the list view. Nodes and rows are the library's own objects, shown by the
// widget set's native views; an update lock (BeginUpdate/EndUpdate, nested) batches every
// change so that the view repaints once when the last lock is released.
#include <cstdint>
#include <memory>
#include <vector>

#include "classes/stringlist.h"
#include "controls/controls.h"

namespace host {

class TImageList;
class TTreeNodes;
class TCustomTreeView;
class TRowOrder;  // private to the library
namespace widgetset {
class TTreeWindow;  // private to the library
class TListWindow;
class TTreeViewEvents;
class TListViewEvents;
}  // namespace widgetset

class TTreeNode {
  public:
    const String& Text() const { return FText; }
    void SetText(const String& text);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int index);

    TTreeNode* Parent() const { return FParent; }
    int Level() const;                                      // 0 at the top
    int Index() const { return static_cast<int>(FIndex); }  // position among its siblings
    int Count() const { return static_cast<int>(FChildren.size()); }
    TTreeNode* Item(int index) const;
    bool HasChildren() const { return !FChildren.empty(); }
    TTreeNode* getFirstChild() const;
    TTreeNode* GetNextChild(TTreeNode* child) const;  // the child after it, or none
    TTreeNode* getNextSibling() const;
    TTreeNode* GetLastChild() const;

    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool expanded);  // raises the tree's Expand/Collapse hooks on a change
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool Selected() const;
    void SetSelected(bool selected);

    void Delete();          // removes the node and its subtree
    void DeleteChildren();  // removes its subtree
    TTreeNodes* Owner() const { return FOwner; }
    TCustomTreeView* TreeView() const;

  private:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    friend class widgetset::TTreeViewEvents;
    TTreeNode(TTreeNodes* owner, TTreeNode* parent, String text);
    std::vector<std::unique_ptr<TTreeNode>>& Siblings() const;

    String FText;
    TTreeNodes* FOwner;
    TTreeNode* FParent;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
    void* FWindowData = nullptr;  // the widget set's own
    int16_t FImageIndex = 0;
    int16_t FSelectedIndex = 0;
    // The position in the parent's list, kept current, and the expanded flag share one word: a
    // tree holds hundreds of thousands of nodes, and a node of 88 bytes takes a smaller block
    // of the allocator than one of 96.
    uint32_t FIndex : 31 = 0;
    uint32_t FExpanded : 1 = 0;
};

class TTreeNodes {
  public:
    explicit TTreeNodes(TCustomTreeView* owner);
    ~TTreeNodes();

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    void Clear();
    // A new last sibling of Sibling (a new top-level node when Sibling is none).
    TTreeNode* Add(TTreeNode* Sibling, const String& S);
    // A new last child of Parent (a new top-level node when Parent is none).
    TTreeNode* AddChild(TTreeNode* Parent, const String& S);
    void Delete(TTreeNode* Node);

    int Count() const;  // every node of the tree
    int TopLevelCount() const { return static_cast<int>(FRoots.size()); }
    TTreeNode* TopLevel(int index) const;
    TTreeNode* GetFirstNode() const;

    // Grows with every removal of nodes (Delete, DeleteChildren, Clear): a caller that let
    // handlers run compares it to tell whether any node it holds may have gone.
    uint64_t DeletionStamp() const { return FDeletionStamp; }

    TCustomTreeView* Owner() const { return FOwner; }

  private:
    friend class TTreeNode;
    friend class TCustomTreeView;
    friend class widgetset::TTreeViewEvents;
    // Removes Count children of Parent (the top level when none) from First on.
    void RemoveRange(TTreeNode* Parent, int First, int Count);
    widgetset::TTreeWindow* Window() const;
    // The window while it shows the nodes (changes are told to it), else none.
    widgetset::TTreeWindow* LiveWindow() const;

    TCustomTreeView* FOwner;
    std::vector<std::unique_ptr<TTreeNode>> FRoots;
    int FUpdateCount = 0;
    int FCount = 0;
    uint64_t FDeletionStamp = 0;
};

using TTVExpandedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;

class TCustomTreeView : public TWinControl {
  public:
    explicit TCustomTreeView(TComponent* AOwner);
    ~TCustomTreeView() override;

    TTreeNodes* Items() const { return FItems.get(); }
    TTreeNode* Selected() const { return FSelected; }
    void SetSelected(TTreeNode* node);  // none clears the selection
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* images);  // watched for its destruction
    // Client rectangle of a node's row (for tests and drag code); empty when not visible.
    bool NodeRect(TTreeNode* node, int& x, int& y, int& width, int& height) const;
    TTreeNode* GetNodeAt(int X, int Y) const;  // the node whose row holds the point, or none

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);  // editable captions (F2, or a click on the selected node)
    bool ShowButtons() const;
    void SetShowButtons(bool v);
    bool ShowRoot() const;
    void SetShowRoot(bool v);
    bool HideSelection() const;
    void SetHideSelection(bool v);

    TTVExpandedEvent OnExpanded;
    TTVExpandedEvent OnCollapsed;
    TTVChangedEvent OnChange;  // the selection changed (Selected() is already the new one)
    TNotifyEvent OnClick;

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassType();

  protected:
    // Called once a node has expanded, by the user or by code; raises OnExpanded. By code it
    // runs inside the call (a failure reaches the caller); for the user's clicks and keys it
    // runs once the widget set has finished handling the input, and a failure goes to
    // Application->HandleException.
    virtual void Expand(TTreeNode* Node);
    // Called once a node has collapsed; raises OnCollapsed.
    virtual void Collapse(TTreeNode* Node);
    void Notification(TComponent* AComponent, TOperation Operation) override;

  private:
    friend class TTreeNode;
    friend class TTreeNodes;
    friend class widgetset::TTreeViewEvents;
    // Raises OnChange; from the widget set's side exceptions go to the application.
    void SelectionChanged(bool fromWindow);
    // Expands or collapses by code and raises the hook.
    void ApplyExpanded(TTreeNode* node, bool expanded);
    // Every change of the selection goes through here, so a caller that let handlers run can
    // tell whether they changed it.
    void StoreSelected(TTreeNode* node);
    bool Live() const;  // the window shows the nodes

    std::unique_ptr<TTreeNodes> FItems;
    widgetset::TTreeWindow* FTreeWindow = nullptr;  // the control's window, while it has one
    TTreeNode* FSelected = nullptr;
    uint64_t FSelectionChanges = 0;
    TImageList* FImages = nullptr;
    bool FReadOnly = true;
    bool FShowButtons = true;
    bool FHideSelection = true;
};

class TTreeView : public TCustomTreeView {
  public:
    explicit TTreeView(TComponent* AOwner);
    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassType();
};

// ---- list view ----

class TListItems;

class TListItem {
  public:
    String Caption() const;
    void SetCaption(const String& caption);
    // The texts of the columns after the first; SubItems().Add fills the next column.
    class TSubItems {
      public:
        int Add(const String& s);
        int Count() const;
        String Strings(int index) const;  // Exception when out of range

      private:
        friend class TListItem;
        explicit TSubItems(TListItem* item) : FItem(item) {}
        TListItem* FItem;
    };
    TSubItems SubItems() { return TSubItems(this); }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    int Index() const;
    TListItems* Owner() const { return FOwner; }
    void Delete();

  private:
    friend class TListItems;
    friend class widgetset::TListViewEvents;
    explicit TListItem(TListItems* owner) : FOwner(owner) {}
    // All texts of a row, packed into one block (a row must stay small, and a listing makes
    // hundreds of thousands): [caption length, bytes][length, bytes]... to the block's end,
    // with 32-bit lengths; no block while the row is empty.
    const char* CaptionText(size_t& length) const;
    const char* SubItemText(int index, size_t& length) const;
    int SubItemCount() const;
    // Replaces the block's bytes from offset on with tail.
    void ReplaceText(size_t offset, const char* tail, size_t tailBytes);

    TListItems* FOwner;
    std::unique_ptr<char[]> FText;
    int32_t FImageIndex = -1;
    int32_t FTextBytes = 0;
};

class TListView;

class TListItems {
  public:
    explicit TListItems(TListView* owner);
    ~TListItems();
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    void Clear();
    TListItem* Add();  // an empty row appended at the end
    int Count() const { return static_cast<int>(FRows.size()); }
    TListItem* Item(int index) const;
    void Delete(int index);
    TListView* Owner() const { return FOwner; }

  private:
    friend class TListItem;
    friend class TListView;
    friend class TRowOrder;
    int IndexOfItem(const TListItem* item) const;
    widgetset::TListWindow* Window() const;
    // The window while it shows the rows (changes are told to it), else none.
    widgetset::TListWindow* LiveWindow() const;

    TListView* FOwner;
    std::vector<std::unique_ptr<TListItem>> FRows;
    int FUpdateCount = 0;
    uint64_t FChangeStamp = 0;  // counts rows added and removed
    bool FSortPending = false;  // a locked batch changed the rows of a sorted list
    size_t FPlaced = SIZE_MAX;  // where a sorted list last moved a row
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

struct TListColumn {
    String Caption;
    int Width = 100;
    TAlignment Alignment = TAlignment::taLeftJustify;
};

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

// stData keeps a sorted list sorted as rows are added, stText as their captions change too,
// stBoth on both; rows are compared through OnCompare when it is assigned, else by caption.
enum class TSortType { stNone, stData, stText, stBoth };

// <0 when Item1 goes before Item2, >0 after, 0 when they are equal (they keep their order).
using TLVCompare = int (*)(TListItem* Item1, TListItem* Item2, intptr_t lParam);
using TLVCompareEvent =
    TEvent<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>;
using TLVColumnClickEvent = TEvent<void(TObject* Sender, int ColumnIndex)>;

class TListView : public TWinControl {
  public:
    explicit TListView(TComponent* AOwner);
    ~TListView() override;

    TListItems* Items() const { return FItems.get(); }
    // Columns are the application's: add them before rows need them.
    int AddColumn(const String& caption, int width = 100,
                  TAlignment alignment = TAlignment::taLeftJustify);
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    const TListColumn& Column(int index) const { return FColumns.at(index); }
    void ClearColumns();
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle style);
    TImageList* SmallImages() const { return FSmallImages; }
    void SetSmallImages(TImageList* images);
    TListItem* Selected() const;
    // The row under a point of the client area, or none.
    TListItem* GetItemAt(int X, int Y) const;
    // Client rectangle of a row; empty when it is not in sight.
    bool ItemRect(TListItem* item, int& x, int& y, int& width, int& height) const;

    // Sorting is stable and keeps the selected row selected. A sort gives up (and returns
    // false, the rows in their old order) when a comparison adds or removes rows or destroys
    // the list; it also returns false when called from inside a comparison.
    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType type);  // sorts at once unless stNone
    bool AlphaSort();                  // by OnCompare (Data 0) when assigned, else by caption
    // By SortProc; a null SortProc sorts as AlphaSort does, with lParam as OnCompare's Data.
    bool CustomSort(TLVCompare SortProc, intptr_t lParam);
    // The header's arrow; the application sets it where it sorts (in OnColumnClick, say).
    void SetSortIndicator(int column, bool ascending);
    void ClearSortIndicator();

    TLVCompareEvent OnCompare;
    TLVColumnClickEvent OnColumnClick;  // a click on a column header

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassType();

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

  private:
    friend class TListItems;
    friend class TListItem;
    friend class TRowOrder;
    friend class widgetset::TListViewEvents;
    enum class TSortOutcome { soSorted, soGivenUp, soDestroyed };
    TSortOutcome SortRows(TLVCompare SortProc, intptr_t lParam);
    // A row was added (captionChanged false) or its caption changed: a sorted list moves it.
    void RowChanged(TListItem* item, bool captionChanged);
    void PlaceRow(TListItem* item);
    // Puts the rows in this order of their old indexes.
    void ApplyOrder(const std::vector<uint32_t>& order);
    void ColumnClicked(int column);
    bool Live() const;  // the window shows the rows

    std::unique_ptr<TListItems> FItems;
    std::vector<TListColumn> FColumns;
    widgetset::TListWindow* FListWindow = nullptr;  // the control's window, while it has one
    TViewStyle FViewStyle = TViewStyle::vsReport;
    TImageList* FSmallImages = nullptr;
    TSortType FSortType = TSortType::stNone;
    bool FSorting = false;  // a comparison is running
    int FSortColumn = -1;   // the header's arrow, -1 for none
    bool FSortAscending = true;
};

}  // namespace host
