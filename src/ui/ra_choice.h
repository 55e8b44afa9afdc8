#pragma once
// The RA choice list of ComboBox1. The list holds the names of the RAs; a stored Ra that
// matches none of them is shown as one extra entry set apart after the list, so showing a
// record never changes what a save reads back from the box. The first call gives the box a
// model of its own, and the box is changed only through these calls: the model keeps the
// names with an index by name beside them, so appending and finding the stored RA take the
// same time at 100,000 RAs as at ten, and an RA costs its name rather than a Qt item.

#include <string>

class QComboBox;

namespace nodaria {

// Empties the box: no entries, nothing selected.
void RaChoiceClear(QComboBox* box);
// Adds an RA at the end of the list (before a set-apart entry); the selection stays.
void RaChoiceAppend(QComboBox* box, const std::string& name);
// Empties the box, as RaChoiceClear does, for the RAs appended while it lives: the box's views
// learn of them at its end, all at once, with nothing selected. At 100,000 RAs a notice per
// RA would cost more than the list itself.
class RaChoiceRefill {
public:
    explicit RaChoiceRefill(QComboBox* box);
    ~RaChoiceRefill();
    RaChoiceRefill(const RaChoiceRefill&) = delete;
    RaChoiceRefill& operator=(const RaChoiceRefill&) = delete;

private:
    QComboBox* box_;
};
// Removes the first list entry equal to name, letters compared without regard to case.
// Removing the selected entry leaves nothing selected.
void RaChoiceRemove(QComboBox* box, const std::string& name);
// Selects the first list entry matching storedRa (letters a-z without regard to case, all
// else exact). With no match a non-empty storedRa is shown as the set-apart entry; an empty
// one selects nothing. A set-apart entry of an earlier call is removed first.
void RaChoiceShow(QComboBox* box, const std::string& storedRa);
// The shown name exactly as shown; empty when nothing is selected.
std::string RaChoiceText(QComboBox* box);
// True when the selected entry is the set-apart one.
bool RaChoiceSetApartShown(QComboBox* box);
// The number of RAs in the list, without the separator and the set-apart entry.
int RaChoiceCount(QComboBox* box);

} // namespace nodaria
