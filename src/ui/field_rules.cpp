// Input rules of the editable fields: each takes only what its record line can hold and read
// back whole, and nothing that would change the file's structure. Refused or cut input beeps.
// Texts the program puts into the fields (a record on display) are never judged: only what
// the user adds is, so showing a record cannot alter it.
#include "ui/field_rules.h"

#include "registry/rules.h"
#include "ui/accessibility.h"
#include "ui/form1.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <utility>

namespace nodaria {

namespace {

// The registry's limits, in the units Qt counts in.
constexpr int kLineMax = static_cast<int>(kLineValueMax);
constexpr int kRaNameLimit = static_cast<int>(kRaNameMax);
constexpr int kDescriptionLimit = static_cast<int>(kDescriptionMax);

enum class Charset {
    Latin1,     // what the 8-bit files can hold
    SingleLine, // Latin-1 without control characters
    Memo,       // single-line characters, tabs and line breaks
};

bool IsLineBreak(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n';
}

bool Allowed(QChar c, Charset charset) {
    const char16_t u = c.unicode();
    if (charset == Charset::Memo && (u == u'\t' || IsLineBreak(c))) return true;
    if (u > 0xff) return false;
    if (charset == Charset::Latin1) return true;
    return u >= 0x20 && u != 0x7f;
}

// The memo's lines in its raw document text: blocks end at U+2029. A U+2028 inside a block
// is a stored line's own LF character (typed line breaks always become blocks).
QStringList MemoLines(const QString& raw) {
    if (raw.isEmpty()) return {};
    QString text = raw;
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text.split(u'\n');
}

bool IsBlank(QChar c) {
    return c.unicode() <= 32 || c == QChar::LineSeparator;
}

// The description's size as the save joins it (every line followed by CR LF), up to its last
// non-blank character: the part that must come back from the file.
int DescriptionSize(const QString& title, const QString& memoRaw) {
    int size = 0;
    int lastNonBlank = 0;
    const auto add = [&](const QString& line) {
        for (const QChar c : line) {
            ++size;
            if (!IsBlank(c)) lastNonBlank = size;
        }
        size += 2;
    };
    add(title);
    for (const QString& line : MemoLines(memoRaw))
        add(line);
    return lastNonBlank;
}

bool DescriptionFits(const QString& title, const QString& memoRaw) {
    if (title.size() > kLineMax) return false;
    for (const QString& line : MemoLines(memoRaw))
        if (line.size() > kLineMax) return false;
    return DescriptionSize(title, memoRaw) <= kDescriptionLimit;
}

// The most characters that can still be typed into the title or the memo: with the memo
// empty its first character also brings in the line break after the title.
int DescriptionLeft(const QString& title, const QString& memoRaw) {
    const int left = kDescriptionLimit - DescriptionSize(title, memoRaw);
    if (!memoRaw.isEmpty()) return left;
    const int titleRoom = std::min(left, kLineMax - static_cast<int>(title.size()));
    return std::max(titleRoom, left - 2);
}

// Where `after` differs from `before`: its characters [start, start + inserted) took the
// place of some (possibly none) of `before`.
struct Change {
    qsizetype start = 0;
    qsizetype inserted = 0;
};

Change Diff(const QString& before, const QString& after) {
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < common && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return {prefix, after.size() - suffix - prefix};
}

using Fits = std::function<bool(const QString&)>;

// What of the inserted text may stay: refused characters dropped, then the longest beginning
// that still fits between head and tail. `refused` tells whether anything was lost.
QString Admit(const QString& head, const QString& inserted, const QString& tail, Charset charset,
              const Fits& fits, bool& refused) {
    QString kept;
    kept.reserve(inserted.size());
    for (const QChar c : inserted) {
        if (!Allowed(c, charset)) continue;
        // A line break within a memo line would be stored as a foreign character.
        kept += c == QChar::LineSeparator ? QChar(QChar::ParagraphSeparator) : c;
    }
    refused = kept.size() != inserted.size();
    // No field takes more than a line's worth, so a huge paste is cut before it is measured.
    if (kept.size() > kLineMax + 2) {
        kept.truncate(kLineMax + 2);
        refused = true;
    }
    while (!kept.isEmpty() && !fits(head + kept + tail)) {
        kept.chop(1);
        refused = true;
    }
    return kept;
}

// The rules of a one-line field, as its validator, so typing, every kind of paste and drops
// pass through them. A validator the field already has (its character rule) runs first.
class FieldValidator : public QValidator {
public:
    FieldValidator(TForm1& form, QLineEdit& edit, Charset charset, Fits fits)
        : QValidator(&edit), form_(form), edit_(edit), inner_(edit.validator()), charset_(charset),
          fits_(std::move(fits)), last_(edit.text()) {
        connect(&edit, &QLineEdit::textChanged, this, [this](const QString& t) { last_ = t; });
    }

    State validate(QString& input, int& pos) const override {
        if (inner_) {
            const qsizetype before = input.size();
            if (inner_->validate(input, pos) == Invalid) return Invalid;
            // The character rule beeps itself for what it drops.
            if (input.size() != before) innerBeeped_ = true;
        }
        const bool innerBeeped = std::exchange(innerBeeped_, false);
        // setText() leaves a field unmodified: a record on display is not judged.
        if (!edit_.isModified()) return Acceptable;
        const Change change = Diff(last_, input);
        if (change.inserted == 0) return Acceptable;
        const QString head = input.left(change.start);
        const QString tail = input.mid(change.start + change.inserted);
        bool refused = false;
        const QString inserted = input.mid(change.start, change.inserted);
        const QString kept = Admit(head, inserted, tail, charset_, fits_, refused);
        if (kept == inserted) return Acceptable;
        input = head + kept + tail;
        pos = static_cast<int>(head.size() + kept.size());
        if (refused && !innerBeeped) form_.Beep();
        return Acceptable;
    }

    void fixup(QString& input) const override {
        if (inner_) inner_->fixup(input);
    }

private:
    TForm1& form_;
    QLineEdit& edit_;
    const QValidator* inner_;
    Charset charset_;
    Fits fits_;
    QString last_;
    mutable bool innerBeeped_ = false;
};

// The rules of the memo. A plain-text edit has no validator, so each change of its document
// is judged once made, and what is refused is taken out again within the same undo step.
class MemoRule : public QObject {
public:
    MemoRule(TForm1& form, QPlainTextEdit& memo, Fits fits)
        : QObject(&memo), form_(form), doc_(*memo.document()), fits_(std::move(fits)),
          last_(doc_.toRawText()) {
        connect(&doc_, &QTextDocument::contentsChanged, this, [this] { Judge(); });
    }

private:
    void Judge() {
        if (busy_) return;
        const QString now = doc_.toRawText();
        // The program fills the memo with setPlainText(), which runs with undo switched off.
        if (doc_.isUndoRedoEnabled()) {
            const Change change = Diff(last_, now);
            if (change.inserted > 0) Amend(now, change);
        }
        last_ = doc_.toRawText();
    }

    void Amend(const QString& now, const Change& change) {
        const QString head = now.left(change.start);
        const QString tail = now.mid(change.start + change.inserted);
        const QString inserted = now.mid(change.start, change.inserted);
        bool refused = false;
        const QString kept = Admit(head, inserted, tail, Charset::Memo, fits_, refused);
        if (kept == inserted) return;
        busy_ = true;
        QTextCursor cursor(&doc_);
        cursor.joinPreviousEditBlock();
        cursor.setPosition(static_cast<int>(change.start));
        cursor.setPosition(static_cast<int>(change.start + change.inserted),
                           QTextCursor::KeepAnchor);
        cursor.insertText(kept);
        cursor.endEditBlock();
        busy_ = false;
        if (refused) form_.Beep();
    }

    TForm1& form_;
    QTextDocument& doc_;
    Fits fits_;
    QString last_;
    bool busy_ = false;
};

QString LeftText(int left) {
    return left == 1 ? QStringLiteral("1 character left")
                     : QStringLiteral("%1 characters left").arg(std::max(left, 0));
}

// A one-line field with a plain length limit; its tooltip tells what is left.
// A field with a character rule tells it before the limit.
void LimitLine(TForm1& form, QLineEdit* edit, Charset charset, int limit,
               const char* rule = nullptr) {
    edit->setValidator(new FieldValidator(
        form, *edit, charset, [limit](const QString& text) { return text.size() <= limit; }));
    const QString prefix =
        rule != nullptr ? QString::fromLatin1(rule) + QStringLiteral("; ") : QString();
    const auto tell = [edit, limit, prefix] {
        edit->setToolTip(prefix +
                         QStringLiteral("At most %1 characters: %2")
                             .arg(limit)
                             .arg(LeftText(limit - static_cast<int>(edit->text().size()))));
    };
    QObject::connect(edit, &QLineEdit::textChanged, edit, tell);
    tell();
}

// The title and the memo share the description's room; a small label beside the memo's
// caption tells what is left of it.
void LimitDescription(TForm1& form) {
    QLineEdit* title = form.Edit3;
    QPlainTextEdit* memo = form.Memo1;
    title->setValidator(
        new FieldValidator(form, *title, Charset::SingleLine, [memo](const QString& text) {
            return DescriptionFits(text, memo->document()->toRawText());
        }));
    new MemoRule(form, *memo,
                 [title](const QString& raw) { return DescriptionFits(title->text(), raw); });

    auto* left = new QLabel(form.Label15->parentWidget());
    left->setObjectName(QStringLiteral("DescriptionLeft"));
    left->setTextFormat(Qt::PlainText);
    // On the caption's row, at the right end of the identifiers' column.
    auto* grid = static_cast<QGridLayout*>(form.Panel1->layout());
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(form.Label15), &row, &column, &rows, &columns);
    grid->addWidget(left, row, grid->columnCount() - 1, Qt::AlignRight | Qt::AlignBottom);
    const auto tell = [title, memo, left] {
        const QString text =
            LeftText(DescriptionLeft(title->text(), memo->document()->toRawText()));
        left->setText(text);
        const QString tip = QStringLiteral("Title and additional information: at most %1 "
                                           "characters, a line break counting 2; %2")
                                .arg(kDescriptionLimit)
                                .arg(text);
        title->setToolTip(tip);
        memo->setToolTip(tip);
    };
    QObject::connect(title, &QLineEdit::textChanged, left, tell);
    QObject::connect(memo->document(), &QTextDocument::contentsChanged, left, tell);
    tell();
}

} // namespace

void ApplyFieldRules(TForm1& form) {
    LimitLine(form, form.Edit11, Charset::SingleLine, kLineMax);
    LimitLine(form, form.Edit12, Charset::SingleLine, kLineMax);
    LimitLine(form, form.Edit13, Charset::SingleLine, kLineMax);
    LimitLine(form, form.Edit7, Charset::Latin1, kLineMax, kIdentifierRule);
    // Its character rule (capitals and "-") stays in front of the limit.
    LimitLine(form, form.Edit8, Charset::Latin1, kRaNameLimit, kRaNameRule);
    LimitDescription(form);
}

} // namespace nodaria
