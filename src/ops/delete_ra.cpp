// Deleting the shown RA (Button8). OIDs that name it keep the name.
#include <memory>

#include "ops/form1.h"
#include "ops/ops_support.h"
#include "ops/ra_choice.h"
#include "store/numbering.h"
#include "store/ra_file.h"
#include "store/settings.h"
#include "text/text.h"

namespace nodaria {

void TForm1::Button8Click() {
    if (!ActOnShownPage()) return;
    if (!AskConfirmation()) return;
    DeletionGuard guard(Button8Tag);

    TreeItem& ra = Outline1.ItemAt(Outline1.SelectedIndex());
    const std::string raNumber = PadNumber(ra.Data, 8);

    bool matched = false;
    std::string removedName;
    {
        std::unique_ptr<RaDef> root;
        CreateRaDef(root);
        const std::string rootFile = GetDataPath() + "00000000.RA_";
        if (FileExists(rootFile)) ReadRaFile(rootFile, *root);
        StringList& children = root->Children;
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (FileIdOf(*it) == raNumber) {
                removedName = TailOf(*it);
                children.erase(it);
                root->Updated = Today();
                WriteRaFile(rootFile, *root);
                matched = true;
                break;
            }
        }
        FreeRaDef(root);
    }

    DeleteFileQuietly(GetDataPath() + raNumber + ".RA_");
    Outline1.SetSelectedIndex(ra.Parent()->Index());
    Outline1.DeleteItem(ra.Index());
    // The stored name, not the caption, is what the choice list was filled from.
    if (matched) RaChoiceRemove(ComboBox1, removedName);
}

} // namespace nodaria
