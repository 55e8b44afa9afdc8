// Copying from the tree (Ctrl+C and a row's context menu), and the notations of the OID the
// OID page shows. All of it comes from the captions, so no file is read.
#include "ui/form1.h"
#include "ui/latin1.h"
#include "ui/notation_text.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>

namespace nodaria {

namespace {

void ToClipboard(const std::string& text) {
    QApplication::clipboard()->setText(ToQString(text));
}

} // namespace

void TForm1::CopyItem(const TreeItem& item) {
    ToClipboard(CopyTextOf(std::string(item.Text())));
}

void TForm1::FillItemMenu(QMenu& menu, const TreeItem& item) {
    const auto copy = [&menu](const char* label, const std::string& text) {
        QAction* action = menu.addAction(QString::fromLatin1(label));
        action->setEnabled(!text.empty());
        connect(action, &QAction::triggered, &menu, [text] { ToClipboard(text); });
    };
    const OidNotations notations = NotationsOf(item);
    if (!notations.dotted.empty()) {
        copy("Copy dotted OID", notations.dotted);
        copy("Copy ASN.1 notation", notations.asn1);
        copy("Copy DER encoding", notations.der);
    } else {
        copy("Copy", CopyTextOf(std::string(item.Text())));
    }
    // The entries of the menu bar, on this row: it is selected first, as a click would.
    menu.addSeparator();
    const int index = item.Index();
    const auto entry = [this, &menu, index](const QAction* like, void (TForm1::*action)()) {
        QAction* added = menu.addAction(like->text(), like->shortcut());
        added->setEnabled(like->isEnabled());
        connect(added, &QAction::triggered, this, [this, index, action] {
            Guarded(dialogs, [&] {
                if (index <= Outline1.Count()) GoToItem(index);
                (this->*action)();
            });
        });
    };
    const auto named = [this](const char* name) {
        return findChild<QAction*>(QString::fromLatin1(name));
    };
    entry(named("ActionCreateChild"), &TForm1::CreateChildByMenu);
    entry(named("ActionDelete"), &TForm1::DeleteByMenu);
    menu.addSeparator();
    entry(named("ActionExpandBelow"), &TForm1::ExpandAllBelow);
    entry(named("ActionCollapseBelow"), &TForm1::CollapseAllBelow);
}

void TForm1::ShowItemMenu(const TreeItem& item, const QPoint& globalPos) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TreeMenu"));
    FillItemMenu(menu, item);
    menu.exec(globalPos);
}

void TForm1::ShowNotation() {
    const int selected = Outline1.SelectedIndex();
    const std::string line =
        selected > 0 ? NotationLine(NotationsOf(Outline1.ItemAt(selected))) : std::string();
    NotationEdit->setText(ToQString(line));
    NotationEdit->setCursorPosition(0);
    NotationEdit->setToolTip(NotationEdit->text());
}

} // namespace nodaria
