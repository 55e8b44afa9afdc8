#pragma once
// Window tests: scripted dialogs, a throw-away registry directory that is the working
// directory while a test runs (support/temp_dir.h), and helpers that drive the real TForm1
// like a user.

#include "store/settings.h"
#include "support/temp_dir.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/form1.h"
#include "ui/outline_view.h"
#include "ui/ra_choice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace nodaria::test {

// One message box as the program showed it.
struct Box {
    enum Kind { Error, Info, Confirm, Failure, SaveFailure };
    Kind kind;
    std::string text;
    bool operator==(const Box& other) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Box& box) {
    static const char* const kinds[] = {"Error", "Info", "Confirm", "Failure", "SaveFailure"};
    return os << kinds[box.kind] << "(\"" << box.text << "\")";
}

// Records every box and beep; Confirm takes its answers from a scripted queue.
class FakeDialogs : public Dialogs {
public:
    std::vector<Box> boxes;
    std::deque<Answer> answers;
    std::vector<std::string> details; // of each deletion question, in order
    // The informative text of each failure box that had one, and of each save failure.
    std::vector<std::string> failureDetails;
    // The answers to save failures; Cancel (stay) when none is left.
    std::deque<SaveChoice> saveAnswers;
    int beeps = 0;
    // How long each box runs the event loop, as a real modal box does while it is up.
    int modalMs = 0;

    void ErrorBox(const std::string& message) override { Show({Box::Error, message}); }
    void InfoBox(const std::string& message) override { Show({Box::Info, message}); }
    Answer Confirm(const std::string& message) override {
        Show({Box::Confirm, message});
        if (answers.empty()) {
            ADD_FAILURE() << "Confirm(\"" << message << "\") asked with no scripted answer";
            return Answer::Cancel;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The deletion question is a Confirm box; what it says goes is kept apart.
    Answer ConfirmDeletion(const std::string& question, const std::string& what) override {
        details.push_back(what);
        return Confirm(question);
    }
    void FailureBox(const std::string& message) override {
        boxes.push_back({Box::Failure, message});
    }
    void DetailedFailureBox(const std::string& message, const std::string& detail) override {
        boxes.push_back({Box::Failure, message});
        failureDetails.push_back(detail);
    }
    SaveChoice SaveFailedBox(const std::string& message, const std::string& detail) override {
        boxes.push_back({Box::SaveFailure, message});
        failureDetails.push_back(detail);
        if (saveAnswers.empty()) return SaveChoice::Cancel;
        const SaveChoice choice = saveAnswers.front();
        saveAnswers.pop_front();
        return choice;
    }
    void Beep() override { ++beeps; }
    // The answers of the folder, export and text questions; each is cancelled when none is left.
    std::deque<std::string> folders;
    std::deque<ExportChoice> exports;
    std::deque<std::string> texts;
    std::vector<ExportFilter> exportFilters; // what the last export question offered
    std::string ChooseFolder(const std::string&, const std::string&) override {
        return Next(folders).value_or("");
    }
    std::optional<ExportChoice> ChooseExport(const std::vector<ExportFilter>& filters,
                                             const std::string&) override {
        exportFilters = filters;
        return Next(exports);
    }
    std::optional<std::string> AskText(const std::string&, const std::string&) override {
        return Next(texts);
    }
    template <class T> static std::optional<T> Next(std::deque<T>& answers) {
        if (answers.empty()) return std::nullopt;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The texts of the boxes of one kind, in order.
    std::vector<std::string> Texts(Box::Kind kind) const {
        std::vector<std::string> out;
        for (const Box& box : boxes)
            if (box.kind == kind) out.push_back(box.text);
        return out;
    }
    void Show(const Box& box) {
        boxes.push_back(box);
        if (modalMs > 0) QTest::qWait(modalMs);
    }
    void Reset() {
        boxes.clear();
        details.clear();
        failureDetails.clear();
        saveAnswers.clear();
        answers.clear();
        beeps = 0;
    }
};

// Every file of the directory with its bytes, to tell that an action wrote nothing.
inline std::map<std::string, std::string> Snapshot(const TempDir& reg) {
    std::map<std::string, std::string> files;
    for (const std::string& name : reg.Files())
        files[name] = reg.Read(name);
    return files;
}

// Builds the window and shows it, so FormShow has run when this returns.
inline std::unique_ptr<TForm1> ShowForm(Dialogs& dialogs) {
    auto form = std::make_unique<TForm1>(dialogs);
    form->show();
    QApplication::processEvents();
    return form;
}

// The tree row of item `index` (1-based, as Outline1 counts).
inline QModelIndex ModelIndexOf(TForm1& form, int index) {
    return form.Outline1View->IndexOf(&form.Outline1.ItemAt(index));
}

// Clicks item `index` of the tree with the mouse, as a user would; the item must be shown.
inline void ClickItem(TForm1& form, int index) {
    ASSERT_TRUE(form.Outline1.IsShown(index)) << "item " << index << " is hidden";
    const QModelIndex row = ModelIndexOf(form, index);
    form.Outline1View->scrollTo(row);
    const QRect rect = form.Outline1View->visualRect(row);
    ASSERT_TRUE(rect.isValid()) << "item " << index << " has no row on screen";
    QTest::mouseClick(form.Outline1View->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 4, rect.center().y()));
}

// The index of the first item with this text, 0 when there is none.
inline int FindItem(const TForm1& form, const std::string& text) {
    for (int i = 1; i <= form.Outline1.Count(); ++i)
        if (form.Outline1.ItemAt(i).Text() == text) return i;
    return 0;
}

// The names of the box's RA list, without the separator and a set-apart entry.
inline std::vector<std::string> RaChoices(QComboBox* box) {
    std::vector<std::string> names;
    for (int i = 0; i < RaChoiceCount(box); ++i)
        names.push_back(box->itemText(i).toStdString());
    return names;
}

// Gives a control the keyboard focus before keys are sent to it.
inline void Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

// Types text key by key; characters outside ASCII arrive as key events carrying the text.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
    }
}

// Types text into a line field and presses Enter, which is how a user confirms it there.
inline void TypeAndEnter(QLineEdit* field, const QString& text) {
    Focus(field);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Base fixture: a fresh registry and dialogs per test; Start() opens the window. The window
// goes first on teardown, then the dialogs, then the directory.
class FormTest : public ::testing::Test {
protected:
    TempRegistry reg;
    FakeDialogs dialogs;
    std::unique_ptr<TForm1> form;

    TForm1& Start() {
        form = ShowForm(dialogs);
        return *form;
    }
    void TearDown() override { form.reset(); }

    // Selects item `index` with a mouse click.
    void Click(int index) { ClickItem(*form, index); }
    int Selected() const { return form->Outline1.SelectedIndex(); }
    int Page() const { return form->Notebook1->currentIndex(); }
};

} // namespace nodaria::test
