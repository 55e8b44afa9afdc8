#include "ui/ra_choice.h"

#include "text/text.h"
#include "ui/latin1.h"

#include <QComboBox>

namespace nodaria {

namespace {

// Marks the separator and the set-apart entry; they always sit after the list.
constexpr int kSetApartRole = Qt::UserRole + 1;
const char* const kNotInListTip = "(not in list)";

bool IsSetApart(QComboBox* box, int i) {
    return box->itemData(i, kSetApartRole).toBool();
}

bool IsSeparator(QComboBox* box, int i) {
    return box->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

void RemoveSetApart(QComboBox* box) {
    const int current = box->currentIndex();
    const int count = RaChoiceCount(box);
    const bool wasSetApart = current >= count;
    while (box->count() > count)
        box->removeItem(box->count() - 1);
    if (wasSetApart) box->setCurrentIndex(-1);
}

} // namespace

int RaChoiceCount(QComboBox* box) {
    int n = 0;
    while (n < box->count() && !IsSetApart(box, n))
        ++n;
    return n;
}

void RaChoiceClear(QComboBox* box) {
    box->clear();
    box->setCurrentIndex(-1);
}

void RaChoiceAppend(QComboBox* box, const std::string& name) {
    const int current = box->currentIndex();
    box->insertItem(RaChoiceCount(box), ToQString(name));
    // Qt selects the first entry put into an empty box; the list keeps "nothing selected".
    if (current < 0) box->setCurrentIndex(-1);
}

void RaChoiceRemove(QComboBox* box, const std::string& name) {
    const int count = RaChoiceCount(box);
    for (int i = 0; i < count; ++i) {
        if (!SameIgnoringAsciiCase(FromQString(box->itemText(i)), name)) continue;
        const bool wasCurrent = box->currentIndex() == i;
        box->removeItem(i);
        if (wasCurrent) box->setCurrentIndex(-1);
        // A separator with no list above it separates nothing.
        if (RaChoiceCount(box) == 0 && box->count() > 1 && IsSeparator(box, 0)) {
            const bool setApartCurrent = box->currentIndex() == 1;
            box->removeItem(0);
            if (setApartCurrent) box->setCurrentIndex(0);
        }
        return;
    }
}

void RaChoiceShow(QComboBox* box, const std::string& storedRa) {
    RemoveSetApart(box);
    const int count = box->count();
    for (int i = 0; i < count; ++i) {
        if (SameIgnoringAsciiCase(FromQString(box->itemText(i)), storedRa)) {
            box->setCurrentIndex(i);
            return;
        }
    }
    if (storedRa.empty()) {
        box->setCurrentIndex(-1);
        return;
    }
    if (count > 0) {
        box->insertSeparator(count);
        box->setItemData(count, true, kSetApartRole);
    }
    box->addItem(ToQString(storedRa));
    const int last = box->count() - 1;
    box->setItemData(last, true, kSetApartRole);
    box->setItemData(last, QString::fromLatin1(kNotInListTip), Qt::ToolTipRole);
    box->setCurrentIndex(last);
}

std::string RaChoiceText(QComboBox* box) {
    const int current = box->currentIndex();
    return current < 0 ? std::string() : FromQString(box->itemText(current));
}

bool RaChoiceSetApartShown(QComboBox* box) {
    const int current = box->currentIndex();
    return current >= 0 && IsSetApart(box, current);
}

} // namespace nodaria
