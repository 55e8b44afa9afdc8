// Creating an RA from the RAIntro page (Button7).
#include <QLineEdit>
#include <memory>

#include "ops/form1.h"
#include "ops/latin1.h"
#include "ops/ra_choice.h"
#include "store/numbering.h"
#include "store/ra_file.h"
#include "store/settings.h"
#include "text/text.h"

namespace nodaria {

// Works in three stages: refuse an empty or duplicate name, write the files, then bring the tree
// and the choice list in line with them.
void TForm1::Button7Click() {
    const std::string name = TrimBlanks(Short(S(Edit8->text())));
    if (name.empty()) return;

    const int selected = Outline1.SelectedIndex();
    if (Outline1.HasChildItems(selected)) {
        const int last = Outline1.LastChildIndex(selected);
        for (int i = Outline1.FirstChildIndex(selected); i <= last; ++i)
            if (TrimBlanks(Outline1.ItemAt(i).Text()) == "RA:" + name)
                ShowError("Item already exists");
    }

    std::string newNumber = NextFileNumber(GetDataPath(), "RA_");
    // Number 0 belongs to the root file, so the first RA of an empty directory gets 1.
    if (newNumber == "00000000") newNumber = "00000001";

    {
        // The RA's own file is written before the root lists it: a failure in between leaves an
        // unlisted file, not an entry that points to nothing.
        std::unique_ptr<RaDef> ra;
        CreateRaDef(ra);
        ra->FileId = newNumber;
        ra->RaName = name;
        ra->ParentFileId = "00000000";
        ra->Created = Today();
        WriteRaFile(GetDataPath() + newNumber + ".RA_", *ra);
        FreeRaDef(ra);
    }

    {
        std::unique_ptr<RaDef> root;
        CreateRaDef(root);
        const std::string rootFile = GetDataPath() + "00000000.RA_";
        // The first RA also creates the root file, which then needs its identity and creation
        // date; later ones only move the update date.
        if (FileExists(rootFile)) {
            ReadRaFile(rootFile, *root);
            root->Updated = Today();
        } else {
            root->FileId = "00000000";
            root->ParentFileId = "00000000";
            root->Created = Today();
        }
        // An entry is the 8-digit number directly followed by the name: number 12 and ACME give
        // "00000012ACME".
        root->Children.push_back(Short(newNumber + name));
        WriteRaFile(rootFile, *root);
        FreeRaDef(root);
    }

    TreeItem& newItem = Outline1.ItemAt(Outline1.AddChildItem(selected, "RA:" + name));
    // Data has to be set before the item is selected, since the selection handler builds the file
    // name from it.
    newItem.Data = StrToInt(newNumber);
    // RAIntro has nothing to save; this shows the new RA's page.
    Outline1.SetSelectedIndex(newItem.Index());
    Outline1.Repaint();
    RaChoiceAppend(ComboBox1, name);
    Edit8->clear();
    ShowInfo("Created: " + name);
}

} // namespace nodaria
