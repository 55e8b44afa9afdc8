#pragma once
// The main window: every control under its design name, and every handler. form1.cpp builds
// and wires it; each operation's handler is in handlers/, one file per operation, and leaves
// the file work to the registry.

#include "registry/registry.h"
#include "tree/find.h"
#include "tree/loaders.h"
#include "tree/outline.h"
#include "ui/dialogs.h"
#include "ui/notation_text.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class QCheckBox;
class QFileSystemWatcher;
class QComboBox;
class QFrame;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPoint;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QVBoxLayout;
class QCloseEvent;
class QEvent;
class QKeyEvent;
class QShortcut;
class QShowEvent;
class QSize;

namespace nodaria {

class FindBar;
class DirectoryLock;
class TOutlineView;

inline constexpr const char* kFormCaption = "Kestrelworks Nodaria for Windows";
inline constexpr const char* kProgramTitle = "Nodaria";

// Notebook1 page indices.
enum NotebookPage { kPageOid = 0, kPageRa = 1, kPageOidIntro = 2, kPageRaIntro = 3 };

// How the window was started: where its registry is, and where it keeps what it remembers.
struct WindowStart {
    // The data directory, ending in "/"; empty: NODARIA.INI in the working directory names it.
    std::string dataDir;
    // The file of the window's remembered state; empty: the window remembers nothing.
    QString stateFile;
};

// The record the OID or RA page shows, as its file-name label and its read-only name field
// hold it.
struct ShownRecord {
    std::string FileName; // "NNNNNNNN.OID" or "NNNNNNNN.RA_"; empty for an item of no record
    std::string Name;     // the dotted OID without "OID:", or the RA's name
    // The record number the file name begins with; none when it begins with none.
    std::optional<std::int32_t> Number;
};

class TForm1 : public QWidget {
public:
    explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);
    TForm1(Dialogs& dialogs, WindowStart start, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- controls ---
    // One line each, by the design's names; a label's role is the field it names.
    QStackedWidget* Notebook1 = nullptr;  // the four pages, one shown for the selected item
    TOutline Outline1;                    // the tree model
    TOutlineView* Outline1View = nullptr; // its view
    // page 0 "OID"
    QFrame* Panel1 = nullptr;        // the page's top part, down to Label15
    QLabel* Label4 = nullptr;        // "OID:" over Edit4
    QLineEdit* Edit4 = nullptr;      // the shown OID with its "OID:" prefix, read-only
    QLabel* Label16 = nullptr;       // the shown OID record's file name, NNNNNNNN.OID
    QLabel* Label6 = nullptr;        // "Created:" over Edit5
    QLineEdit* Edit5 = nullptr;      // the creation date, read-only
    QLabel* Label5 = nullptr;        // "RA:" over ComboBox1
    QComboBox* ComboBox1 = nullptr;  // the RA responsible for the OID, chosen from the list
    QLabel* Label7 = nullptr;        // "Updated:" over Edit6
    QLineEdit* Edit6 = nullptr;      // the update date, read-only
    QCheckBox* CheckBox1 = nullptr;  // the draft mark
    QLabel* Label3 = nullptr;        // "Title:" over Edit3
    QLineEdit* Edit3 = nullptr;      // the title, the description's first line
    QLabel* Label1 = nullptr;        // "ASN.1 ID:" over ListBox1
    QListWidget* ListBox1 = nullptr; // the ASN.1 identifiers
    QLineEdit* Edit7 = nullptr;      // a new ASN.1 identifier to add
    QPushButton* Button1 = nullptr;  // "Add": Edit7's identifier to ListBox1
    QPushButton* Button3 = nullptr;  // "Del": the selected identifier out of ListBox1
    QLabel* Label15 = nullptr;       // "Additional information:" over Memo1
    QPlainTextEdit* Memo1 = nullptr; // the description after its first line
    QFrame* Panel2 = nullptr;        // the page's bottom row of buttons
    QPushButton* Button2 = nullptr;  // "Save": the OID page
    QPushButton* Button6 = nullptr;  // "Delete": the OID with everything below it
    QPushButton* Button4 = nullptr;  // "Create child:": the arc in Edit1 below the shown OID
    QLineEdit* Edit1 = nullptr;      // the new child's arc
    // page 1 "RA"
    QLabel* Label2 = nullptr;       // "RA:" over Edit9
    QLineEdit* Edit9 = nullptr;     // the shown RA's name without "RA:", read-only
    QLabel* Label17 = nullptr;      // the shown RA record's file name, NNNNNNNN.RA_
    QLabel* Label8 = nullptr;       // "Created:" over Edit10
    QLineEdit* Edit10 = nullptr;    // the creation date, read-only
    QLabel* Label12 = nullptr;      // "Updated:" over Edit14
    QLineEdit* Edit14 = nullptr;    // the update date, read-only
    QLabel* Label9 = nullptr;       // "Name:" beside Edit11
    QLineEdit* Edit11 = nullptr;    // the contact's name
    QLabel* Label10 = nullptr;      // "E-Mail:" beside Edit12
    QLineEdit* Edit12 = nullptr;    // the contact's e-mail address
    QLabel* Label11 = nullptr;      // "Phone:" beside Edit13
    QLineEdit* Edit13 = nullptr;    // the contact's phone number
    QPushButton* Button9 = nullptr; // "Save": the RA page
    QPushButton* Button8 = nullptr; // "Delete": the RA
    // page 2 "OIDIntro"
    QLabel* Label13 = nullptr;      // the heading "Object Identifiers"
    QPushButton* Button5 = nullptr; // "Create child:": a top-level OID with the arc in Edit2
    QLineEdit* Edit2 = nullptr;     // the new top-level OID's arc
    // page 3 "RAIntro"
    QLabel* Label14 = nullptr;      // the heading "Registration Authorities"
    QPushButton* Button7 = nullptr; // "Create RA:": an RA named by Edit8
    QLineEdit* Edit8 = nullptr;     // the new RA's name
    // beyond the design
    QSplitter* Splitter1 = nullptr;    // between the pages and the tree
    FindBar* FindBar1 = nullptr;       // the find bar over the tree
    QLineEdit* NotationEdit = nullptr; // on the OID page: the shown OID's three notations
    QStatusBar* StatusBar1 = nullptr;  // the last action, the data directory and the counts:
    QLabel* StatusMessage = nullptr;   // the last action ("Saved 00000012.OID")
    QLabel* StatusDataDir = nullptr;   // the data directory in use
    QLabel* StatusCounts = nullptr;    // how many OIDs and RAs the tree holds
    // the Tag of the two Delete buttons: 1 while their deletion runs
    int Button6Tag = 0;
    int Button8Tag = 0;

    Dialogs& dialogs;
    // A start-up load or a deletion's search that takes longer than this shows its progress.
    int LoadProgressDelayMs = 500;

    // --- window (ui/) ---
    // The design's client area of 770x470 under the menu bar.
    QSize DesignSize() const;
    void FormCreate();
    void FormShow();
    bool FormCloseQuery(); // true when the window may close
    void Outline1Click();
    // key-press handlers get the typed character and may replace it or clear it to 0
    void Edit8KeyPress(char& key);
    void Edit7KeyPress(char& key);
    void Edit2KeyPress(char& key);
    void Edit1KeyPress(char& key);
    // key-down handlers get the Qt key code and may clear it to 0
    void ListBox1KeyDown(int& key);
    void Outline1KeyDown(int& key);

    // Performs a button's click from code: runs its handler at once, failures propagate.
    void PerformClick(QPushButton* button);
    // A key's click of a button: a beep instead while the button is disabled.
    void ClickByKey(QPushButton* button);
    // Lets the user edit the pages and use the buttons that write, or shows them read-only
    // while another program holds the data directory; browsing works either way.
    void SetWritable(bool writable);
    // Sets CheckBox1 from code; runs CheckBox1Click when the state changes.
    void SetCheckBox1(bool checked);
    // Memo1's logical lines as held, byte for byte (wrapping only draws); a trailing empty
    // line does not count, so an empty memo has no lines.
    std::vector<std::string> Memo1Lines() const;
    // Fills Memo1 with these lines.
    void SetMemo1Lines(const std::vector<std::string>& lines);
    // What the OID or RA page holds now, as a save reads it.
    OidPage ShownOidPage() const;
    RaPage ShownRaPage() const;
    // Which record the OID page (Label16, Edit4) or the RA page (Label17, Edit9) shows. Each
    // text is cut to 255 bytes before "OID:" comes off; nothing here fails, whatever the
    // labels hold.
    ShownRecord ShownOid() const;
    ShownRecord ShownRa() const;

    // --- status bar (status_bar.cpp) ---
    // Shows the last action ("Saved 00000012.OID") and reads the data directory anew.
    void ShowStatus(const std::string& text);
    void RefreshDataDir();
    void RefreshCounts();
    // The number of items in the subtree below the item, from the tree alone.
    int ItemsBelow(int index) const;
    // A save the user asked for (the button or Ctrl+S): says so also when nothing changed.
    void SaveByUser(QPushButton* save);
    // Ctrl+S: the Save button of the page shown; a beep on the other pages.
    void SaveShownPage();
    void NoteSaved(const std::string& fileName, const std::vector<std::string>& overruled,
                   const Notes& notes);
    // What an operation has to tell that did not stop it, in the status bar.
    void ShowNotes(const Notes& notes);

    // --- the data directory (handlers/data_directory.cpp) ---
    void LockDataDirectory(const std::string& dataPath);
    // Empties the tree and loads both branches and the RA list from the data directory.
    void LoadBranches(const std::string& dataPath);
    // F5: saves the shown page, loads the tree anew and selects the same item again.
    void ReloadTree();
    void WatchDataDirectory(const std::string& dir);
    void DataDirectoryChanged();
    // Around the window's own writes, so the watcher tells only the changes of others: while
    // one runs (its progress window keeps the event loop going) the watcher is not heard, and
    // its end notes the directory as this window left it.
    void BeginOwnChange();
    void EndOwnChange();
    void NoteOwnChange();

    // --- the registry folder (handlers/open_folder.cpp) ---
    // The data path in use: the folder given or opened, else what NODARIA.INI names.
    std::string DataPathInUse() const;
    // The data directory in use, absolute and ending in "/".
    std::string FolderInUse() const;
    void OpenRegistryFolder(); // Ctrl+O: asks for the folder
    // Switches the window to the folder: saves the shown page, gives up the lock, takes the
    // folder's and loads it; lists it first among the recent folders.
    void OpenFolder(const std::string& dir);
    const QStringList& RecentFolders() const { return recent_; }

    // --- what the window remembers between runs (window_state.cpp) ---
    void RestoreState(); // size and place (or the first start's), splitter, recent folders
    void SaveState();
    void ReselectLastItem(); // the OID selected at the last close, if it is still there
    void KeepOnScreen();     // the whole window on its screen

    // --- the menu bar (menus.cpp) and File > Export... (handlers/export.cpp) ---
    QMenuBar* MenuBar1 = nullptr;
    QMenu* RecentMenu = nullptr;
    // The entries that write, greyed in a read-only window.
    QAction *ActionSave = nullptr, *ActionCreateChild = nullptr, *ActionDelete = nullptr;
    void RefreshRecentMenu();
    void ExportRegistry();
    void CopySelected();
    void CopyDotted();
    void CopyAsn1();
    void CopyDer();
    void CreateChildByMenu(); // to the field the new child's arc or RA name is typed in
    void DeleteByMenu();      // what Delete does in the tree
    void ExpandAllBelow();    // the selected item's subtree
    void CollapseAllBelow();
    void GoToOidByMenu(); // asks for a dotted OID
    void ShowKeys();
    // Every key of the window and what it does, a line each.
    std::string KeysText() const;
    // The row's context menu: copying, creating, deleting, expanding.
    void FillItemMenu(QMenu& menu, const TreeItem& item);

    // --- find bar (handlers/find.cpp) and the window's keys (handlers/shortcuts.cpp) ---
    void OpenFind();       // Ctrl+F
    void FindTextEdited(); // captions, at every keystroke
    void FindEnter();      // titles and descriptions too; a dotted OID is gone to
    void FindStep(bool forward);
    void FindNext();     // F3
    void FindPrevious(); // Shift+F3
    // Shows the item through the ordinary selection, its ancestors expanded.
    void GoToItem(int index);
    // The OID, or its nearest ancestor with a note that the OID is not in the registry.
    void GoToOid(const std::string& dotted);
    // "3 of 20 matches": where the item shown stands among the matches.
    void ShowFindPosition(const std::vector<int>& items, bool described);
    // While the find bar is open, the items that match what it holds are marked in the tree.
    bool MarkedAsMatch(const TreeItem& item);
    void FindClosed();
    void CloseByKey(); // Ctrl+Q, through the close query
    // --- copying and notation (handlers/copy.cpp) ---
    void CopyItem(const TreeItem& item); // Ctrl+C in the tree
    void ShowItemMenu(const TreeItem& item, const QPoint& globalPos);
    void ShowNotation();
    void ShowAbout(); // F1

    // --- dialogs (dialogs.cpp) ---
    [[noreturn]] void ShowError(const std::string& message);
    void ShowInfo(const std::string& message);
    bool AskConfirmation(); // "Are you sure?"; true only for Yes
    // "Are you sure?" before a deletion, telling what goes; true only for Yes.
    bool AskDeletion(const std::string& details);
    void Beep();

    // --- registry operations (handlers/) ---
    void Outline1Change(int index);
    void SaveCurrentRecord();
    // True when the OID or RA page on display holds the record of the selected item.
    bool PageShowsSelection();
    // For an operation on the shown record: after a failed auto-save the page can show
    // another record than the selection, and acting would join the two. Beeps then.
    bool ActOnShownPage();
    // For an operation through a tree item or on the page it shows: a link to no record
    // beeps, a record that could not be read refuses with a message naming its file.
    bool ActThrough(const TreeItem& item);
    bool MayActOn(ItemLink link, const std::string& fileName);
    void Button2Click();
    void Button9Click();
    void Button4Click();
    void Button7Click();
    void Button6Click();
    void Button8Click();
    std::string FirstAsn1Id();
    void RefreshOidCaption();
    // After the page's edits were discarded: its item shows the caption of what the file
    // holds again, not the one the unsaved identifiers or draft mark gave it.
    void RestoreShownCaption();
    void Button1Click();
    void Button3Click();
    void CheckBox1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildOidPage();
    void BuildOidFields();
    void BuildOidButtons();
    QWidget* BuildRaPage();
    void BuildStatusBar(QVBoxLayout* outer);
    void BuildFindBar(QWidget* pane);
    void BuildNotationLine(QVBoxLayout* panel2);
    void WireShortcuts();
    void BuildMenus();
    void CopyNotation(std::string OidNotations::*which);
    std::string FindKeyShown() const;
    // Record numbers of the OIDs whose files hold the key's words; nothing when cancelled.
    std::optional<std::unordered_set<std::int32_t>> SearchDescriptions(const std::string& key);
    void WireEvents();
    bool FilterKeyPress(QLineEdit* edit, void (TForm1::*handler)(char&), QKeyEvent* event);
    bool FilterKeyDown(void (TForm1::*handler)(int&), QKeyEvent* event);

    std::string dataDir_; // the folder given or opened; "" while NODARIA.INI names it
    QString stateFile_;
    QStringList recent_;
    std::vector<QShortcut*> readOnlyKeys_; // the writing entries' keys while they are greyed
    Registry registry_;
    // The data directory's lock; a window that could not take it writes nothing.
    std::unique_ptr<DirectoryLock> lock_;
    std::string lockedPath_; // the data path the lock was taken for
    QFileSystemWatcher* watcher_ = nullptr;
    std::string watchedDir_;
    std::pair<long, long> ownStamp_; // the directory's change time after this window's writes
    int ownChanges_ = 0;             // writes of this window under way
    bool shown_ = false;
    // How the item whose page is on display stands to its record; only a bound one saves.
    ItemLink shownLink_ = ItemLink::Bound;
    LoadReport loadReport_; // what the start-up load skipped
    // The OID or RA page as it was filled from its file: a save writes only the fields that
    // differ from it.
    OidPage filledOid_;
    RaPage filledRa_;
    // The user chose to discard the page's edits after a failed save; the page saves nothing
    // until it is filled again.
    bool pageDiscarded_ = false;
    std::string savedFile_; // the file the last save wrote, "" when it wrote none
    CaptionIndex findIndex_;
    // The OIDs whose titles or descriptions hold the words of describedKey_.
    std::unordered_set<std::int32_t> described_;
    std::string describedKey_;
    // The matches MarkedAsMatch last found, and for what.
    struct {
        std::vector<int> items;
        std::string key;
        bool described = false;
        std::uint64_t version = 0;
    } marked_;
};

} // namespace nodaria
