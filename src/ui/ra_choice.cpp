#include "ui/ra_choice.h"

#include "text/text.h"
#include "ui/latin1.h"

#include <QAbstractListModel>
#include <QComboBox>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nodaria {

namespace {

const char* const kNotInListTip = "(not in list)";

// Behind the box: the RA names as bytes, then, while a stored Ra that matches
// none of them is shown, a separator (when there is a list above it) and that
// name. Beside the names, an index of them by name with a-z folded, so that at
// 100,000 RAs neither an append nor finding the stored RA walks the list. A Qt
// item per RA would cost several hundred bytes; a name here costs its string
// and its place in the index.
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
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return ToQString(entries_[static_cast<std::size_t>(row)]->name);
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
        beginInsertRows(QModelIndex(), row, row);
        auto entry = std::make_unique<Entry>(Entry{name, row});
        byName_.emplace(Key(name), entry.get());
        entries_.push_back(std::move(entry));
        endInsertRows();
    }

    // The row of the first list entry equal to name up to case, or -1.
    int Find(const std::string& name) const {
        int first = -1;
        const auto [from, to] = byName_.equal_range(Key(name));
        for (auto it = from; it != to; ++it) {
            if (!SameIgnoringAsciiCase(it->second->name, name)) continue;
            const int row = RowOf(*it->second);
            if (first < 0 || row < first) first = row;
        }
        return first;
    }

    void RemoveEntry(int row) {
        const Entry& entry = *entries_[static_cast<std::size_t>(row)];
        const auto [from, to] = byName_.equal_range(Key(entry.name));
        for (auto it = from; it != to; ++it)
            if (it->second == &entry) {
                byName_.erase(it);
                break;
            }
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
        entries_.clear();
        byName_.clear();
        separator_ = false;
        setApart_.reset();
        endResetModel();
    }

private:
    struct Entry {
        std::string name;
        mutable int lastRow; // where it was last seen; a removal above moves it up
    };

    static std::uint64_t Key(std::string_view name) {
        std::uint64_t hash = 0xcbf29ce484222325ULL; // FNV-1a over the folded bytes
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(AsciiLower(c))) * 0x100000001b3ULL;
        return hash;
    }

    // An entry's row, looked for from where it was last seen: removals move rows
    // by few.
    int RowOf(const Entry& entry) const {
        int row = std::min(entry.lastRow, Count() - 1);
        while (row > 0 && entries_[static_cast<std::size_t>(row)].get() != &entry)
            --row;
        entry.lastRow = row;
        return row;
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_multimap<std::uint64_t, const Entry*> byName_;
    bool separator_ = false;
    std::optional<std::string> setApart_;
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
