#include "ui/ra_choice.h"

#include "text/text.h"
#include "ui/latin1.h"

#include <QComboBox>
#include <QStandardItemModel>

#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace nodaria {

namespace {

const char* const kNotInListTip = "(not in list)";

// What the box holds beyond its entries, kept beside them so that at 100,000 RAs neither an
// append nor finding the stored RA walks the list: the number of list entries (the separator
// and the set-apart entry follow them), and the entries by their name with a-z folded, each
// name's entries in list order. Items, not rows, are kept: a removal moves the rows after it,
// while Qt finds an item's new row next to its old one.
class RaIndex : public QObject {
public:
    explicit RaIndex(QComboBox* box) : QObject(box) {}

    int count = 0;
    std::unordered_map<std::string, std::vector<QStandardItem*>> byName;

    static std::string Key(const std::string& name) {
        std::string key = name;
        for (char& c : key)
            c = AsciiLower(c);
        return key;
    }
    // The first list entry of that name up to case, or nullptr.
    QStandardItem* First(const std::string& name) const {
        const auto it = byName.find(Key(name));
        return it == byName.end() ? nullptr : it->second.front();
    }
    void Forget(const std::string& name) {
        const auto it = byName.find(Key(name));
        it->second.erase(it->second.begin());
        if (it->second.empty()) byName.erase(it);
    }
};

// The index lives as a child of its box; the box has only a few children.
RaIndex& IndexOf(QComboBox* box) {
    for (QObject* child : box->children())
        if (auto* index = dynamic_cast<RaIndex*>(child)) return *index;
    return *new RaIndex(box);
}

QStandardItemModel& ModelOf(QComboBox* box) {
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (model == nullptr) throw std::logic_error("the RA choice list keeps the box's own model");
    return *model;
}

bool IsSeparator(QComboBox* box, int i) {
    return box->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

void RemoveSetApart(QComboBox* box, const RaIndex& index) {
    const bool wasSetApart = box->currentIndex() >= index.count;
    while (box->count() > index.count)
        box->removeItem(box->count() - 1);
    if (wasSetApart) box->setCurrentIndex(-1);
}

} // namespace

int RaChoiceCount(QComboBox* box) {
    return IndexOf(box).count;
}

void RaChoiceClear(QComboBox* box) {
    RaIndex& index = IndexOf(box);
    box->clear();
    box->setCurrentIndex(-1);
    index.count = 0;
    index.byName.clear();
}

void RaChoiceAppend(QComboBox* box, const std::string& name) {
    RaIndex& index = IndexOf(box);
    const int current = box->currentIndex();
    box->insertItem(index.count, ToQString(name));
    index.byName[RaIndex::Key(name)].push_back(ModelOf(box).item(index.count));
    ++index.count;
    // Qt selects the first entry put into an empty box; the list keeps "nothing selected".
    if (current < 0) box->setCurrentIndex(-1);
}

void RaChoiceRemove(QComboBox* box, const std::string& name) {
    RaIndex& index = IndexOf(box);
    const QStandardItem* item = index.First(name);
    if (item == nullptr) return;
    const int row = item->row();
    index.Forget(name);
    const bool wasCurrent = box->currentIndex() == row;
    box->removeItem(row);
    --index.count;
    if (wasCurrent) box->setCurrentIndex(-1);
    // A separator with no list above it separates nothing.
    if (index.count == 0 && box->count() > 1 && IsSeparator(box, 0)) {
        const bool setApartCurrent = box->currentIndex() == 1;
        box->removeItem(0);
        if (setApartCurrent) box->setCurrentIndex(0);
    }
}

void RaChoiceShow(QComboBox* box, const std::string& storedRa) {
    const RaIndex& index = IndexOf(box);
    RemoveSetApart(box, index);
    if (const QStandardItem* item = index.First(storedRa)) {
        box->setCurrentIndex(item->row());
        return;
    }
    if (storedRa.empty()) {
        box->setCurrentIndex(-1);
        return;
    }
    const int count = index.count;
    if (count > 0) box->insertSeparator(count);
    box->addItem(ToQString(storedRa));
    const int last = box->count() - 1;
    box->setItemData(last, QString::fromLatin1(kNotInListTip), Qt::ToolTipRole);
    box->setCurrentIndex(last);
}

std::string RaChoiceText(QComboBox* box) {
    const int current = box->currentIndex();
    return current < 0 ? std::string() : FromQString(box->itemText(current));
}

bool RaChoiceSetApartShown(QComboBox* box) {
    const int current = box->currentIndex();
    return current >= 0 && current >= IndexOf(box).count;
}

} // namespace nodaria
