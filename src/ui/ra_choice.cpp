#include "ui/ra_choice.h"

#include "text/text.h"
#include "ui/latin1.h"

#include <QAbstractListModel>
#include <QComboBox>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace nodaria {

namespace {

const char* const kNotInListTip = "(not in list)";

// The names laid end to end in blocks that never move, each after the row it was last seen
// at, and known by a 32-bit handle: its block and its offset there. A name removed keeps its
// bytes until the list is cleared.
class NamePool {
public:
    std::uint32_t Store(std::string_view name, int row) {
        const std::size_t size = kHeader + name.size();
        if (used_ + size > kBlockSize) {
            // A name longer than a block gets a block of its own.
            blocks_.push_back(std::make_unique<char[]>(std::max(size, kBlockSize)));
            used_ = 0;
        }
        const auto handle = static_cast<std::uint32_t>((blocks_.size() - 1) << 16 | used_);
        char* at = blocks_.back().get() + used_;
        const auto length = static_cast<std::uint32_t>(name.size());
        std::memcpy(at, &row, sizeof row);
        std::memcpy(at + sizeof row, &length, sizeof length);
        std::memcpy(at + kHeader, name.data(), name.size());
        used_ += size;
        return handle;
    }
    std::string_view Name(std::uint32_t handle) const {
        const char* at = At(handle);
        std::uint32_t length;
        std::memcpy(&length, at + sizeof(int), sizeof length);
        return {at + kHeader, length};
    }
    int LastRow(std::uint32_t handle) const {
        int row;
        std::memcpy(&row, At(handle), sizeof row);
        return row;
    }
    void SetLastRow(std::uint32_t handle, int row) { std::memcpy(At(handle), &row, sizeof row); }
    void Clear() { blocks_.clear(), used_ = kBlockSize; }

private:
    static constexpr std::size_t kHeader = sizeof(int) + sizeof(std::uint32_t); // row, length
    static constexpr std::size_t kBlockSize = std::size_t{1} << 16;
    char* At(std::uint32_t handle) const { return blocks_[handle >> 16].get() + (handle & 0xffff); }
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = kBlockSize; // in the last block
};

// The handles of the names by their a-z folded hash, in one open table probed in turn; the
// hash is worked out again from the name where needed instead of being kept.
class NameIndex {
public:
    explicit NameIndex(const NamePool& pool) : pool_(pool) {}

    static std::uint64_t Key(std::string_view name) {
        std::uint64_t hash = 0xcbf29ce484222325ULL; // FNV-1a over the folded bytes
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(AsciiLower(c))) * 0x100000001b3ULL;
        return hash;
    }

    void Insert(std::uint32_t handle) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        Place(handle);
        ++size_;
    }

    void Erase(std::uint32_t handle) {
        std::size_t i = Home(pool_.Name(handle));
        while (slots_[i] != handle)
            i = (i + 1) & Mask();
        // Later entries of the run move back into the gap when the gap lies on their way.
        for (std::size_t j = (i + 1) & Mask(); slots_[j] != kEmpty; j = (j + 1) & Mask()) {
            const std::size_t home = Home(pool_.Name(slots_[j]));
            if (((j - home) & Mask()) >= ((j - i) & Mask())) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = kEmpty;
        --size_;
    }

    // Calls fn with each handle whose name may match name (equal hashes and their neighbours).
    template <class F> void ForEachCandidate(std::string_view name, F&& fn) const {
        if (slots_.empty()) return;
        for (std::size_t i = Home(name); slots_[i] != kEmpty; i = (i + 1) & Mask())
            fn(slots_[i]);
    }

    void Clear() {
        slots_.clear();
        size_ = 0;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xffffffff; // no name starts at a block's last byte
    std::size_t Mask() const { return slots_.size() - 1; }
    std::size_t Home(std::string_view name) const {
        return static_cast<std::size_t>(Key(name)) & Mask();
    }
    void Place(std::uint32_t handle) {
        std::size_t i = Home(pool_.Name(handle));
        while (slots_[i] != kEmpty)
            i = (i + 1) & Mask();
        slots_[i] = handle;
    }
    void Grow() {
        std::vector<std::uint32_t> old(std::max<std::size_t>(16, slots_.size() * 2), kEmpty);
        old.swap(slots_);
        for (const std::uint32_t handle : old)
            if (handle != kEmpty) Place(handle);
    }

    const NamePool& pool_;
    std::vector<std::uint32_t> slots_;
    std::size_t size_ = 0;
};

// Behind the box: the RA names as bytes, then, while a stored Ra that matches
// none of them is shown, a separator (when there is a list above it) and that
// name. Beside the names, an index of them by name with a-z folded, so that at
// 100,000 RAs neither an append nor finding the stored RA walks the list. A Qt
// item per RA would cost several hundred bytes, a string and a node apiece
// about a hundred; a name here costs its bytes and some 15 more.
class RaListModel : public QAbstractListModel {
public:
    explicit RaListModel(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid()) return 0;
        return Count() + (separator_ ? 1 : 0) + (setApart_ ? 1 : 0);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const int row = index.row();
        if (row < Count()) {
            if (role == Qt::DisplayRole || role == Qt::EditRole) {
                const std::string_view name = pool_.Name(entries_[static_cast<std::size_t>(row)]);
                return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
            }
            return {};
        }
        if (IsSeparator(row)) {
            if (role == Qt::AccessibleDescriptionRole) return QStringLiteral("separator");
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole) return ToQString(*setApart_);
        if (role == Qt::ToolTipRole) return QString::fromLatin1(kNotInListTip);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        if (IsSeparator(index.row())) return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }

    int Count() const { return static_cast<int>(entries_.size()); }
    bool IsSeparator(int row) const { return separator_ && row == Count(); }
    bool SetApartShown() const { return setApart_.has_value(); }

    void Append(const std::string& name) {
        const int row = Count();
        if (!refilling_) beginInsertRows(QModelIndex(), row, row);
        const std::uint32_t handle = pool_.Store(name, row);
        byName_.Insert(handle);
        entries_.push_back(handle);
        if (!refilling_) endInsertRows();
    }

    // Within a reset the views are told nothing until its end.
    void BeginRefill() {
        beginResetModel();
        Empty();
        refilling_ = true;
    }
    void EndRefill() {
        refilling_ = false;
        endResetModel();
    }

    // The row of the first list entry equal to name up to case, or -1.
    int Find(const std::string& name) const {
        int first = -1;
        byName_.ForEachCandidate(name, [&](std::uint32_t handle) {
            if (!SameIgnoringAsciiCase(pool_.Name(handle), name)) return;
            const int row = RowOf(handle);
            if (first < 0 || row < first) first = row;
        });
        return first;
    }

    void RemoveEntry(int row) {
        byName_.Erase(entries_[static_cast<std::size_t>(row)]);
        beginRemoveRows(QModelIndex(), row, row);
        entries_.erase(entries_.begin() + row);
        endRemoveRows();
    }

    void ShowSetApart(const std::string& name) {
        const int first = Count();
        const bool separator = first > 0;
        beginInsertRows(QModelIndex(), first, first + (separator ? 1 : 0));
        separator_ = separator;
        setApart_ = name;
        endInsertRows();
    }

    void RemoveSeparator() {
        beginRemoveRows(QModelIndex(), Count(), Count());
        separator_ = false;
        endRemoveRows();
    }

    void RemoveSetApart() {
        if (!setApart_) return;
        beginRemoveRows(QModelIndex(), Count(), rowCount() - 1);
        separator_ = false;
        setApart_.reset();
        endRemoveRows();
    }

    void Clear() {
        beginResetModel();
        Empty();
        endResetModel();
    }

private:
    void Empty() {
        entries_.clear();
        entries_.shrink_to_fit();
        byName_.Clear();
        pool_.Clear();
        separator_ = false;
        setApart_.reset();
    }

    // An entry's row, looked for from where it was last seen: removals move rows
    // by few.
    int RowOf(std::uint32_t handle) const {
        int row = std::min(pool_.LastRow(handle), Count() - 1);
        while (row > 0 && entries_[static_cast<std::size_t>(row)] != handle)
            --row;
        pool_.SetLastRow(handle, row);
        return row;
    }

    mutable NamePool pool_; // the rows last seen change as entries are looked for
    NameIndex byName_{pool_};
    std::vector<std::uint32_t> entries_;
    bool separator_ = false;
    std::optional<std::string> setApart_;
    bool refilling_ = false;
};

// The model is the box's from the first call on.
RaListModel& ModelOf(QComboBox* box) {
    if (auto* model = dynamic_cast<RaListModel*>(box->model())) return *model;
    auto* model = new RaListModel(box);
    box->setModel(model);
    return *model;
}

} // namespace

int RaChoiceCount(QComboBox* box) {
    return ModelOf(box).Count();
}

void RaChoiceClear(QComboBox* box) {
    ModelOf(box).Clear();
    box->setCurrentIndex(-1);
}

RaChoiceRefill::RaChoiceRefill(QComboBox* box) : box_(box) {
    ModelOf(box_).BeginRefill();
}

RaChoiceRefill::~RaChoiceRefill() {
    ModelOf(box_).EndRefill();
    box_->setCurrentIndex(-1);
}

void RaChoiceAppend(QComboBox* box, const std::string& name) {
    RaListModel& model = ModelOf(box);
    const int current = box->currentIndex();
    model.Append(name);
    // Qt selects the first entry put into an empty box; the list keeps "nothing
    // selected".
    if (current < 0) box->setCurrentIndex(-1);
}

void RaChoiceRemove(QComboBox* box, const std::string& name) {
    RaListModel& model = ModelOf(box);
    const int row = model.Find(name);
    if (row < 0) return;
    const bool wasCurrent = box->currentIndex() == row;
    model.RemoveEntry(row);
    if (wasCurrent) box->setCurrentIndex(-1);
    // A separator with no list above it separates nothing.
    if (model.Count() == 0 && model.IsSeparator(0)) {
        const bool setApartCurrent = box->currentIndex() == 1;
        model.RemoveSeparator();
        if (setApartCurrent) box->setCurrentIndex(0);
    }
}

void RaChoiceShow(QComboBox* box, const std::string& storedRa) {
    RaListModel& model = ModelOf(box);
    const bool wasSetApart = box->currentIndex() >= model.Count();
    model.RemoveSetApart();
    if (wasSetApart) box->setCurrentIndex(-1);
    if (const int row = model.Find(storedRa); row >= 0) {
        box->setCurrentIndex(row);
        return;
    }
    if (storedRa.empty()) {
        box->setCurrentIndex(-1);
        return;
    }
    model.ShowSetApart(storedRa);
    box->setCurrentIndex(box->count() - 1);
}

std::string RaChoiceText(QComboBox* box) {
    const int current = box->currentIndex();
    return current < 0 ? std::string() : FromQString(box->itemText(current));
}

bool RaChoiceSetApartShown(QComboBox* box) {
    const int current = box->currentIndex();
    return current >= 0 && current >= ModelOf(box).Count();
}

} // namespace nodaria
