// Changing an RA record on its bytes must give exactly the file that reading, changing and
// formatting the record gives, and only bytes the writer would have written qualify.
#include "store/ra_file.h"
#include "store/ra_record_bytes.h"
#include "store/record_lines.h"
#include "store_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nodaria {
namespace {

// One root record as file bytes; inLayout tells whether InWriterLayout must accept it.
struct RootCase {
    const char* label;
    std::string bytes;
    bool inLayout;
};

// Eight digits and 243 letters make a value of 251 bytes; with the four of the CHLD tag the line
// is exactly at the limit.
const std::string kLong = "00000009" + std::string(243, 'L'); // a CHLD line of 255 bytes

// The accepted entries show the order the writer keeps: version, SELF, SUPR, children, NAME, MAIL,
// PHON, CDAT, UDAT, then lines of no field, each ended by CR LF. The refused ones mostly break one
// of these rules at a time. The first entry must stay an accepted one, since the file test at the
// end takes it by index and uses its layout unchecked.
std::vector<RootCase> Roots() {
    return {
        {"children unsorted, names in mixed case, both dates",
         "VERS2024\r\nSELF00000000\r\nSUPR00000000\r\nCHLD00000002beta\r\nCHLD00000001Alpha\r\n"
         "CHLD00000003ALPHA\r\nCDAT2020-01-05\r\nUDAT2024-02-29\r\n",
         true},
        {"no children and no dates", "VERS2024\r\nSELF00000000\r\nSUPR\r\n", true},
        {"contacts, no update date, lines of no field after",
         "VERS2024\r\nSELF00000000\r\nSUPR00000000\r\nCHLD00000001A\r\nNAMEDesk\r\nMAILa@b\r\n"
         "PHON+1\r\nCDAT2020-01-05\r\nXTRAkept\r\nchld00000004lower case is no field\r\n\r\n",
         true},
        {"odd entries: blank, short, numberless, a line of 255 bytes",
         "VERS2024\r\nSELF00000000\r\nSUPR00000000\r\nCHLD00000005  \r\nCHLD123\r\nCHLD\r\n"
         "CHLD        NONUMBER\r\nCHLD" +
             kLong + "\r\nUDAT2024-01-01\r\nZZZZ\r\n",
         true},
        {"only a creation date", "VERS2024\r\nSELF00000000\r\nSUPR\r\nCDAT2020-01-05\r\n", true},
        {"lines end in LF", "VERS2024\nSELF00000000\nSUPR\nCHLD00000001A\n", false},
        {"an LF alone inside a line",
         "VERS2024\r\nSELF00000000\r\nSUPR\r\nCHLD00000001A\nCHLD00000002B\r\n", false},
        {"a CR alone inside a line", "VERS2024\r\nSELF00000000\r\nSUPR\r\nCHLD00000001A\rB\r\n",
         false},
        {"a child after the contacts",
         "VERS2024\r\nSELF00000000\r\nSUPR\r\nCHLD00000001A\r\nNAMEDesk\r\nCHLD00000002B\r\n",
         false},
        {"a line of no field before a child",
         "VERS2024\r\nSELF00000000\r\nSUPR\r\nchld00000003C\r\nCHLD00000001A\r\n", false},
        {"the update date before the creation date",
         "VERS2024\r\nSELF00000000\r\nSUPR\r\nUDAT2024-01-01\r\nCDAT2020-01-01\r\n", false},
        {"a contact twice", "VERS2024\r\nSELF00000000\r\nSUPR\r\nNAMEa\r\nNAMEb\r\n", false},
        {"a contact without a value", "VERS2024\r\nSELF00000000\r\nSUPR\r\nNAME\r\n", false},
        {"a date not written as the writer writes it",
         "VERS2024\r\nSELF00000000\r\nSUPR\r\nCDAT2020-1-5\r\n", false},
        {"a date that does not read", "VERS2024\r\nSELF00000000\r\nSUPR\r\nUDAT2024-13-01\r\n",
         false},
        {"no SUPR line", "VERS2024\r\nSELF00000000\r\nCHLD00000001A\r\n", false},
        {"another version", "VERS2022\r\nSELF00000000\r\nSUPR\r\n", false},
        {"a second version line", "VERS2024\r\nSELF00000000\r\nSUPR\r\nVERS2024\r\n", false},
        {"the last line without its end", "VERS2024\r\nSELF00000000\r\nSUPR\r\nCHLD00000001A",
         false},
        {"an end-of-file mark", "VERS2024\r\nSELF00000000\r\nSUPR\r\n\x1a", false},
        {"a merge left unresolved",
         "VERS2024\r\nSELF00000000\r\nSUPR\r\n<<<<<<< ours\r\nCHLD00000001A\r\n", false},
        {"a line over 255 bytes", "VERS2024\r\nSELF00000000\r\nSUPR\r\nCHLD" + kLong + "X\r\n",
         false},
        {"empty", "", false},
    };
}

// The record as the writer writes it after the same change, or "" when it does not read.
std::string Formatted(const std::string& bytes, const std::function<void(RaDef&)>& change) {
    RaDef rec;
    try {
        // Both checks are needed: a record can parse and still not be whole, as with a merge left
        // unresolved. The empty result cannot pass for a match, because accepted roots are never
        // empty.
        if (!ParseRaRecord(bytes, rec) || !NotWholeCauseOf(bytes).empty()) return {};
    } catch (const EConvertError&) {
        return {};
    }
    // The change works on the parsed fields and knows nothing of line lengths or positions, so
    // cutting and ordering are left to the writer. That makes the result an independent measure
    // for the edits on bytes.
    change(rec);
    return FormatRaRecord(rec);
}

TEST(RaRecordBytes, OnlyTheWritersOwnBytesQualify) {
    for (const RootCase& root : Roots()) {
        SCOPED_TRACE(root.label);
        const auto layout = RaRecordBytes::InWriterLayout(root.bytes);
        EXPECT_EQ(layout.has_value(), root.inLayout);
        // What qualifies reads whole and formats to itself. Some of what does not would too
        // (an LF inside a line is an ordinary byte); it merely takes the longer way.
        if (layout) {
            // The change does nothing here, so this is a plain read and write that must return the
            // same bytes.
            EXPECT_EQ(Formatted(root.bytes, [](RaDef&) {}), root.bytes);
            EXPECT_EQ(layout->Bytes(), root.bytes);
        }
    }
}

TEST(RaRecordBytes, EachChangeGivesTheBytesTheWriterWrites) {
    for (const RootCase& root : Roots()) {
        // The tests below use the layout without asking whether there is one, which holds for
        // accepted roots alone.
        if (!root.inLayout) continue;
        SCOPED_TRACE(root.label);
        RaDef read;
        ParseRaRecord(root.bytes, read);
        // Looked for by the start of their values, children come in their order.
        for (const std::string& child : read.Children) {
            // The start is the eight digits of the number, or the whole value when it is shorter:
            // "123" for CHLD123 and "" for a bare CHLD. An empty start fits every child, so the
            // search then yields the first child of the record and not the bare one.
            const std::string start = child.substr(0, std::min<std::size_t>(child.size(), 8));
            const auto first =
                std::find_if(read.Children.begin(), read.Children.end(),
                             [&](const std::string& c) { return c.starts_with(start); });
            const auto rec = RaRecordBytes::InWriterLayout(root.bytes);
            const auto found = rec->FindChild(start, [](std::string_view) { return true; });
            ASSERT_TRUE(found.has_value()) << child;
            EXPECT_EQ(*found, *first);
            std::vector<std::string> matching, offered;
            for (const std::string& c : read.Children)
                if (c.starts_with(start)) matching.push_back(c);
            // Refusing every value makes the search run on to the end, so the list shows which
            // children are offered and in what order. The values are copied into strings because
            // the callback gets only views.
            rec->FindChild(start, [&](std::string_view v) {
                offered.emplace_back(v);
                return false;
            });
            EXPECT_EQ(offered, matching);
        }
        // Each child taken out in turn, then the update date set as the registry does.
        for (std::size_t k = 0; k < read.Children.size(); ++k) {
            SCOPED_TRACE(read.Children[k]);
            // A fresh layout for each child, since removing one changes the bytes and the
            // positions of those after it.
            auto rec = RaRecordBytes::InWriterLayout(root.bytes);
            std::size_t seen = 0;
            // With an empty start every child is offered, so the counter picks by position: for k
            // = 2 the answers are false, false, true.
            const auto value = rec->FindChild("", [&](std::string_view) { return seen++ == k; });
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*value, read.Children[k]);
            rec->RemoveChild(*value);
            EXPECT_EQ(rec->Bytes(), Formatted(root.bytes, [&](RaDef& r) {
                          r.Children.erase(r.Children.begin() + static_cast<std::ptrdiff_t>(k));
                      }));
            // Run after the removal, this needs the place of the date line to have moved with the
            // bytes. Where the root has no UDAT line, one must be put in after CDAT and before the
            // lines of no field.
            rec->SetUpdated(739000);
            EXPECT_EQ(rec->Bytes(), Formatted(root.bytes, [&](RaDef& r) {
                          r.Children.erase(r.Children.begin() + static_cast<std::ptrdiff_t>(k));
                          r.Updated = 739000;
                      }));
        }
        // Children added, one cut to the line's length, with the date before and after.
        auto rec = RaRecordBytes::InWriterLayout(root.bytes);
        // Setting the date first gives each root an UDAT line, which the two new children then
        // push back. The second date must replace that line where it now stands and not add
        // another.
        rec->SetUpdated(739001);
        rec->AppendChild("00000042New");
        // The value has 251 + 7 = 258 bytes, so the seven added ones must be dropped to keep the
        // line at 255.
        rec->AppendChild(kLong + "cut off");
        rec->SetUpdated(739002);
        EXPECT_EQ(rec->Bytes(), Formatted(root.bytes, [&](RaDef& r) {
                      r.Children.push_back("00000042New");
                      r.Children.push_back(kLong + "cut off");
                      r.Updated = 739002;
                  }));
        // A date the writer leaves out takes the line away.
        rec->SetUpdated(0);
        // The edits add up in one layout, so the expected record repeats the added children. A
        // creation date, where there is one, must stay when the update date goes.
        EXPECT_EQ(rec->Bytes(), Formatted(root.bytes, [&](RaDef& r) {
                      r.Children.push_back("00000042New");
                      r.Children.push_back(kLong + "cut off");
                      r.Updated = 0;
                  }));
        // No child has this value, so the search passes them all and comes back empty.
        EXPECT_FALSE(rec->FindChild("", [](std::string_view v) { return v == "absent"; }));
    }
}

class RaRecordBytesFileTest : public test::StoreTest {};

TEST_F(RaRecordBytesFileTest, WrittenAsTheWriterWritesTheRecord) {
    // The vector made by Roots() is gone after this statement, so the layout must hold bytes of
    // its own for the lines below.
    auto rec = RaRecordBytes::InWriterLayout(Roots()[0].bytes);
    rec->AppendChild("00000004GAMMA");
    ASSERT_TRUE(WriteRaRecordBytes("00000000.RA_", *rec));
    EXPECT_EQ(test::ReadBytes("00000000.RA_"), rec->Bytes());
    // The record must be the one entry in the directory: no helper file may stay behind after the
    // write.
    EXPECT_EQ(test::DirEntries(), (std::set<std::string>{"00000000.RA_"}));
}

} // namespace
} // namespace nodaria
