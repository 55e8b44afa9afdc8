#pragma once
// The registry tree: items addressed by 1-based depth-first pre-order index over every
// item, shown or hidden. Plain C++; a view observes it through TOutlineListener.

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nodaria {

class TOutline;
class TreeItem;

// A tree operation used outside its rules; what() is the failure's text.
class EOutlineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kMaxLevel = 256;
// The least item cap. Records that each list the next one twice double the tree at every
// level; the cap ends such a load instead of exhausting memory.
inline constexpr int kMaxItems = 1000000;

// Whether an item stands for the record file its Data names. Only a bound item may be acted
// through: the others carry Data 0, which would name a root file.
enum class ItemLink : std::uint8_t {
    Bound,
    Missing,    // the link's file holds another record, or the link names a root
    Unreadable, // the record's file could not be read; it must never be written back
};

// Captions kept as short strings, a length byte and the characters, laid end to end in blocks
// that never move: an item then holds one pointer instead of a string and its own allocation.
class CaptionPool {
public:
    // A stored copy of the text, cut to 255 characters.
    const char* Store(std::string_view text);
    void Clear() { blocks_.clear(), used_ = kBlockSize; }
    static std::string_view View(const char* stored) {
        return {stored + 1, static_cast<unsigned char>(stored[0])};
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = kBlockSize; // in the last block
};

// The children of an item in one pointer: an item with children points at one block that
// holds their count, its room and the children, so a leaf costs no more than the pointer.
class ChildList {
public:
    using value_type = std::unique_ptr<TreeItem>;
    using const_iterator = const value_type*;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    ChildList() = default;
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList();

    std::size_t size() const { return block_ != nullptr ? block_->size : 0; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return block_ != nullptr ? block_->Items() : nullptr; }
    const_iterator end() const { return begin() + size(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const value_type& operator[](std::size_t k) const { return begin()[k]; }
    const value_type& at(std::size_t k) const; // std::out_of_range past the end
    const value_type& front() const { return *begin(); }
    const value_type& back() const { return end()[-1]; }

private:
    friend class TOutline;
    void push_back(value_type item);
    value_type Take(std::size_t k); // out of the list; the later children move up
    void clear();

    struct Block {
        std::uint32_t size;
        std::uint32_t capacity;
        value_type* Items() { return reinterpret_cast<value_type*>(this + 1); }
    };
    Block* block_ = nullptr;
};

class TreeItem {
public:
    // A view into the tree's caption pool: it stays valid until the tree is cleared, also after
    // a rename or a removal. std::string(item.Text()) where a string is needed.
    std::string_view Text() const { return CaptionPool::View(text_); }
    void SetText(const std::string& text); // cut to 255, redraws
    std::int32_t Data = 0;
    TreeItem* Parent() const { return parent_; } // the invisible top for branch items
    int Index() const { return index_; }         // 0 for the invisible top
    int Level() const { return level_; }         // 1 for branch items
    int Row() const { return row_; }             // position among its siblings
    bool Expanded() const { return expanded_; }
    ItemLink Link() const { return link_; }
    void SetLink(ItemLink link) { link_ = link; }
    bool IsBound() const { return link_ == ItemLink::Bound; }
    const ChildList& Children() const { return children_; }

    // Items take fixed slots from large blocks, without the allocator's overhead per item.
    // NOLINTNEXTLINE(misc-new-delete-overloads): the sized delete below is its match
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

private:
    friend class TOutline;
    TreeItem() = default; // only a tree makes items: the one without a parent is its top
    TOutline* Owner() const;

    // Ordered to pack into 40 bytes; a registry may hold a million items, so the tree is
    // found through the parents instead of a pointer in every item.
    int index_ = 0;
    const char* text_ = "";
    TreeItem* parent_ = nullptr;
    int row_ = 0;
    std::uint16_t level_ = 0;
    bool expanded_ = false;
    ItemLink link_ = ItemLink::Bound;
    ChildList children_;
};

// What a view needs to mirror the model. Calls come in begin/end pairs where Qt needs them.
// The top stands for the view's root; rows are positions among the parent's children.
class TOutlineListener {
public:
    virtual ~TOutlineListener() = default;
    // Before: the new child is not yet in parent's children. After: it is, at row.
    virtual void BeginInsert(TreeItem* parent, int row) = 0;
    virtual void EndInsert() = 0;
    // Before: the item is still there. After: it is out of the tree but not yet destroyed.
    virtual void BeginRemove(TreeItem* parent, int row) = 0;
    virtual void EndRemove() = 0;
    // Around ClearTree.
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    virtual void TextChanged(TreeItem* item) = 0;
    // Only for real changes; a collapse reports every item it closes, outermost first.
    virtual void ExpandedChanged(TreeItem* item, bool expanded) = 0;
    // When the selected item changes, and on every SelectedIndex write (scroll to it).
    // nullptr when nothing is selected: the first row then counts as selected.
    virtual void SelectionChanged(TreeItem* item) = 0;
    virtual void Repaint() = 0;
};

class TOutline {
public:
    explicit TOutline(int maxItems = kMaxItems);
    ~TOutline();
    TOutline(const TOutline&) = delete;
    TOutline& operator=(const TOutline&) = delete;

    void SetListener(TOutlineListener* listener) { listener_ = listener; }
    // The selection event; raised synchronously (Outline1Click).
    std::function<void()> OnClick;

    int Count() const; // items, without the invisible top
    int MaxItems() const { return maxItems_; }
    void SetMaxItems(int maxItems) { maxItems_ = maxItems; }
    // Asked once, when the items reach the cap, for the cap in force from then on; a cap that
    // costs a directory listing is then paid for only by registries that come near it.
    std::function<int()> CapWhenReached;
    // Changes whenever an item is added or removed or its text changes.
    std::uint64_t Version() const { return version_; }
    int AddChildItem(int parentIndex, const std::string& text);
    TreeItem& ItemAt(int index);
    const TreeItem& ItemAt(int index) const;
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    void DeleteItem(int index);
    void ExpandItem(int index);
    int FirstChildIndex(int index) const;
    int LastChildIndex(int index) const;
    // The last item of the subtree at index (index itself for a leaf): the subtree is the
    // items from index to it.
    int LastDescendantIndex(int index) const;
    bool HasChildItems(int index) const;
    void ClearTree();
    std::string Lines(int k) const;
    void Repaint();

    // An item is shown when its parent is expanded (every ancestor then is).
    bool IsShown(int index) const;
    TreeItem* Top() { return top_.get(); }

    // User actions, as a view reports them.
    void UserClick(int index);    // mouse click: select, always raise the event
    void UserMoveTo(int index);   // keyboard move: raise the event if the row changed
    void UserExpand(int index);   // expand under expanded ancestors
    void UserCollapse(int index); // collapses the whole subtree; moves a hidden selection here

private:
    TreeItem* Lookup(int index) const;   // 0 gives the top
    TreeItem* Existing(int index) const; // 1 to Count()
    static TreeItem* LastDescendant(TreeItem* item);
    static TreeItem* NearestShown(TreeItem* item);
    TreeItem* Current() const; // the item SelectedIndex names, nullptr for an empty tree
    void Renumber(std::size_t from);
    void Select(TreeItem* item, bool scroll, bool alwaysRaise);
    void SetExpanded(TreeItem* item, bool expanded);

    // The only item that knows its tree.
    struct TopItem : TreeItem {
        TOutline* owner = nullptr;
    };

    int maxItems_;
    std::uint64_t version_ = 0;
    std::unique_ptr<TopItem> top_;
    std::vector<TreeItem*> order_; // order_[i-1] is item i
    TreeItem* selected_ = nullptr; // nullptr: the first row counts as selected
    TOutlineListener* listener_ = nullptr;
    CaptionPool captions_;
    friend class TreeItem;
};

// Expands the item and every item above it, outermost first.
void ExpandToRoot(TOutline& tree, TreeItem& item);

} // namespace nodaria
