#include "tree/outline.h"

#include "text/text.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace nodaria {

namespace {

static_assert(sizeof(TreeItem) <= 40, "keep tree items small");

const char* const kOutOfRange = "Tree index out of range";
const char* const kTooDeep = "Tree items nest at most 256 levels deep";
const char* const kHiddenExpand = "Cannot expand an item inside a collapsed item";

// Pre-order walk of the expanded items of a subtree; the collapsed ones have no expanded
// items below them.
void CollectExpanded(TreeItem* item, std::vector<TreeItem*>& out) {
    if (!item->Expanded()) return;
    out.push_back(item);
    for (const auto& child : item->Children())
        CollectExpanded(child.get(), out);
}

// Slots of one item's size in blocks that are kept for reuse. The sanitizer builds use the
// plain allocator, so that they still see every item's life.
class ItemSlots {
public:
    void* Take() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (free_ != nullptr) return std::exchange(free_, free_->next);
        if (used_ == kPerBlock) {
            blocks_.push_back(std::make_unique<Slot[]>(kPerBlock));
            used_ = 0;
        }
        return &blocks_.back()[used_++];
    }
    void Give(void* p) noexcept {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_ = new (p) Slot{free_};
    }

private:
    union Slot {
        Slot* next;
        alignas(TreeItem) unsigned char bytes[sizeof(TreeItem)];
    };
    static constexpr std::size_t kPerBlock = 1024;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::size_t used_ = kPerBlock;
    Slot* free_ = nullptr;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlots = false;
#else
constexpr bool kSlots = true;
#endif

// Never destroyed: an item may be released after the static objects are gone.
ItemSlots& Slots() {
    static ItemSlots* const slots = new ItemSlots;
    return *slots;
}

} // namespace

// NOLINTNEXTLINE(misc-new-delete-overloads): matched by the sized delete below
void* TreeItem::operator new(std::size_t size) {
    return kSlots && size == sizeof(TreeItem) ? Slots().Take() : ::operator new(size);
}

void TreeItem::operator delete(void* p, std::size_t size) noexcept {
    if (kSlots && size == sizeof(TreeItem))
        Slots().Give(p);
    else
        ::operator delete(p);
}

ChildList::~ChildList() {
    clear();
}

const ChildList::value_type& ChildList::at(std::size_t k) const {
    if (k >= size()) throw std::out_of_range("ChildList::at");
    return begin()[k];
}

void ChildList::push_back(value_type item) {
    const std::size_t count = size();
    if (block_ == nullptr || count == block_->capacity) {
        const std::size_t room = count == 0 ? 1 : 2 * count;
        auto* grown =
            static_cast<Block*>(::operator new(sizeof(Block) + room * sizeof(value_type)));
        grown->size = static_cast<std::uint32_t>(count);
        grown->capacity = static_cast<std::uint32_t>(room);
        for (std::size_t k = 0; k < count; ++k) {
            new (grown->Items() + k) value_type(std::move(block_->Items()[k]));
            block_->Items()[k].~value_type();
        }
        ::operator delete(block_);
        block_ = grown;
    }
    new (block_->Items() + count) value_type(std::move(item));
    ++block_->size;
}

ChildList::value_type ChildList::Take(std::size_t k) {
    value_type* items = block_->Items();
    value_type taken = std::move(items[k]);
    std::move(items + k + 1, items + block_->size, items + k);
    items[--block_->size].~value_type();
    return taken;
}

void ChildList::clear() {
    if (block_ == nullptr) return;
    // Detached first: the children's own destructors must not see a half-cleared list.
    Block* const block = std::exchange(block_, nullptr);
    for (std::size_t k = 0; k < block->size; ++k)
        block->Items()[k].~value_type();
    ::operator delete(block);
}

const char* CaptionPool::Store(std::string_view text) {
    const std::size_t size = std::min(text.size(), kShortMax);
    if (used_ + size + 1 > kBlockSize) {
        blocks_.push_back(std::make_unique<char[]>(kBlockSize));
        used_ = 0;
    }
    char* stored = blocks_.back().get() + used_;
    stored[0] = static_cast<char>(static_cast<unsigned char>(size));
    text.copy(stored + 1, size);
    used_ += size + 1;
    return stored;
}

TOutline* TreeItem::Owner() const {
    // A removed item keeps its parent until it is destroyed, so it still finds the top.
    const TreeItem* item = this;
    while (item->parent_ != nullptr)
        item = item->parent_;
    return static_cast<const TOutline::TopItem*>(item)->owner;
}

void TreeItem::SetText(const std::string& text) {
    // The old text stays in the pool until the tree is cleared; renames are rare.
    TOutline* const owner = Owner();
    if (std::string_view(text).substr(0, kShortMax) != Text()) {
        ++owner->version_;
        text_ = owner->captions_.Store(text);
    }
    if (owner->listener_ != nullptr) owner->listener_->TextChanged(this);
}

TOutline::TOutline(int maxItems) : maxItems_(maxItems), top_(std::make_unique<TopItem>()) {
    top_->owner = this;
    top_->expanded_ = true;
}

TOutline::~TOutline() = default;

TreeItem* TOutline::Lookup(int index) const {
    if (index == 0) return top_.get();
    return Existing(index);
}

TreeItem* TOutline::Existing(int index) const {
    if (index < 1 || index > Count()) throw EOutlineError(kOutOfRange);
    return order_[static_cast<std::size_t>(index - 1)];
}

TreeItem* TOutline::LastDescendant(TreeItem* item) {
    while (!item->children_.empty())
        item = item->children_.back().get();
    return item;
}

TreeItem* TOutline::NearestShown(TreeItem* item) {
    // An item is expanded only under expanded ancestors, so the parent alone decides.
    while (item->parent_ != nullptr && !item->parent_->expanded_)
        item = item->parent_;
    return item;
}

TreeItem* TOutline::Current() const {
    if (order_.empty()) return nullptr;
    // Nothing selected since the tree was emptied: the first row is the current one.
    return selected_ != nullptr ? NearestShown(selected_) : order_.front();
}

void TOutline::Renumber(std::size_t from) {
    for (std::size_t k = from; k < order_.size(); ++k)
        order_[k]->index_ = static_cast<int>(k + 1);
}

int TOutline::Count() const {
    return static_cast<int>(order_.size());
}

int TOutline::AddChildItem(int parentIndex, const std::string& text) {
    TreeItem* parent = Lookup(parentIndex);
    if (parent->level_ >= kMaxLevel) throw EOutlineError(kTooDeep);
    if (Count() >= maxItems_ && CapWhenReached) {
        const auto cap = std::move(CapWhenReached);
        CapWhenReached = nullptr;
        maxItems_ = std::max(maxItems_, cap());
    }
    if (Count() >= maxItems_)
        throw EOutlineError("The tree holds at most " + std::to_string(maxItems_) + " items");

    std::unique_ptr<TreeItem> item(new TreeItem);
    TreeItem* raw = item.get();
    raw->text_ = captions_.Store(text);
    raw->parent_ = parent;
    raw->level_ = static_cast<std::uint16_t>(parent->level_ + 1);
    raw->row_ = static_cast<int>(parent->children_.size());
    // The new item follows the parent's whole subtree; while loading that is the end.
    const auto pos = static_cast<std::size_t>(LastDescendant(parent)->index_);

    if (listener_ != nullptr) listener_->BeginInsert(parent, raw->row_);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(pos), raw);
    parent->children_.push_back(std::move(item));
    Renumber(pos);
    // Only now: what a listener reads before the change belongs to the version before it.
    ++version_;
    if (listener_ != nullptr) listener_->EndInsert();
    return raw->index_;
}

TreeItem& TOutline::ItemAt(int index) {
    return *Existing(index);
}

const TreeItem& TOutline::ItemAt(int index) const {
    return *Existing(index);
}

int TOutline::SelectedIndex() const {
    const TreeItem* current = Current();
    return current != nullptr ? current->index_ : 0;
}

void TOutline::Select(TreeItem* item, bool scroll, bool alwaysRaise) {
    const TreeItem* before = Current();
    TreeItem* target = NearestShown(item);
    const bool changed = selected_ != target;
    selected_ = target;
    if (listener_ != nullptr && (changed || scroll)) listener_->SelectionChanged(target);
    // Last: the handler may change the tree.
    if ((alwaysRaise || before != target) && OnClick) OnClick();
}

void TOutline::SetSelectedIndex(int index) {
    if (index < 0) throw EOutlineError(kOutOfRange);
    if (index == 0) {
        if (order_.empty()) return;
        index = 1;
    }
    Select(Existing(index), true, false);
}

void TOutline::DeleteItem(int index) {
    TreeItem* item = Existing(index);
    TreeItem* parent = item->parent_;
    const int row = item->row_;
    const auto first = static_cast<std::size_t>(index - 1);
    const auto end = static_cast<std::size_t>(LastDescendant(item)->index_);
    const bool losesSelection = selected_ != nullptr &&
                                static_cast<std::size_t>(selected_->index_) > first &&
                                static_cast<std::size_t>(selected_->index_) <= end;

    if (listener_ != nullptr) listener_->BeginRemove(parent, row);
    auto& siblings = parent->children_;
    // Kept alive until the view has finished with the removal.
    std::unique_ptr<TreeItem> doomed = siblings.Take(static_cast<std::size_t>(row));
    for (std::size_t k = static_cast<std::size_t>(row); k < siblings.size(); ++k)
        siblings[k]->row_ = static_cast<int>(k);
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(first),
                 order_.begin() + static_cast<std::ptrdiff_t>(end));
    Renumber(first);
    if (losesSelection) selected_ = nullptr;
    ++version_;
    if (listener_ != nullptr) listener_->EndRemove();
    doomed.reset();
    if (losesSelection && listener_ != nullptr) listener_->SelectionChanged(nullptr);
}

void TOutline::SetExpanded(TreeItem* item, bool expanded) {
    if (item->expanded_ == expanded) return;
    item->expanded_ = expanded;
    if (listener_ != nullptr) listener_->ExpandedChanged(item, expanded);
}

void TOutline::ExpandItem(int index) {
    TreeItem* item = Lookup(index);
    if (item->expanded_) return;
    if (!item->parent_->expanded_) throw EOutlineError(kHiddenExpand);
    SetExpanded(item, true);
}

int TOutline::FirstChildIndex(int index) const {
    const TreeItem* item = Lookup(index);
    return item->children_.empty() ? -1 : item->children_.front()->index_;
}

int TOutline::LastChildIndex(int index) const {
    const TreeItem* item = Lookup(index);
    return item->children_.empty() ? -1 : item->children_.back()->index_;
}

int TOutline::LastDescendantIndex(int index) const {
    return LastDescendant(Existing(index))->index_;
}

bool TOutline::HasChildItems(int index) const {
    return !Lookup(index)->children_.empty();
}

void TOutline::ClearTree() {
    const bool hadSelection = selected_ != nullptr;
    if (listener_ != nullptr) listener_->BeginReset();
    selected_ = nullptr;
    order_.clear();
    top_->children_.clear();
    captions_.Clear();
    ++version_;
    if (listener_ != nullptr) listener_->EndReset();
    if (hadSelection && listener_ != nullptr) listener_->SelectionChanged(nullptr);
}

std::string TOutline::Lines(int k) const {
    const TreeItem* item = Existing(k + 1);
    return Short(std::string(static_cast<std::size_t>(item->level_ - 1), '\t') +
                 std::string(item->Text()));
}

void TOutline::Repaint() {
    if (listener_ != nullptr) listener_->Repaint();
}

bool TOutline::IsShown(int index) const {
    if (index == 0) return false; // the top is never shown
    return Existing(index)->parent_->expanded_;
}

void TOutline::UserClick(int index) {
    Select(Existing(index), false, true);
}

void TOutline::UserMoveTo(int index) {
    Select(Existing(index), false, false);
}

void TOutline::UserExpand(int index) {
    TreeItem* item = Existing(index);
    // A view may report a stale row; a hidden item cannot be opened by the user.
    if (!item->parent_->expanded_) return;
    SetExpanded(item, true);
}

void TOutline::UserCollapse(int index) {
    TreeItem* item = Existing(index);
    const TreeItem* before = Current();
    std::vector<TreeItem*> open;
    CollectExpanded(item, open);
    for (TreeItem* each : open)
        each->expanded_ = false;
    if (listener_ != nullptr)
        for (TreeItem* each : open)
            listener_->ExpandedChanged(each, false);
    // The selected item must stay on a row: a collapse that hides it selects the collapsed
    // item, and the page shows that one.
    if (before != nullptr && Current() != before) Select(item, true, true);
}

void ExpandToRoot(TOutline& tree, TreeItem& item) {
    // An expanded item has only expanded ancestors, so the walk stops at the first one.
    std::vector<TreeItem*> closed;
    for (TreeItem* p = &item; p != nullptr && !p->Expanded(); p = p->Parent())
        closed.push_back(p);
    for (auto it = closed.rbegin(); it != closed.rend(); ++it)
        tree.ExpandItem((*it)->Index());
}

} // namespace nodaria
