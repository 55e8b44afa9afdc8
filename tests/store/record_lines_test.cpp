// The line rules hold however the bytes of a file arrive.
#include "store/record_lines.h"

#include <gtest/gtest.h>

#include <random>

namespace nodaria {
namespace {

// The rules over the whole file at once, as the readers applied them before they streamed.
StringList ReferenceLines(std::string_view bytes) {
    StringList lines;
    // When nothing is found, find returns the largest possible value, so the minimum becomes the
    // size of the file. The search for CR below uses the same means to stop at the end mark.
    const std::size_t eof = std::min(bytes.find('\x1a'), bytes.size());
    std::size_t pos = 0;
    while (pos < eof) {
        const std::size_t cr = std::min(bytes.find('\r', pos), eof);
        lines.emplace_back(bytes.substr(pos, std::min(cr - pos, kShortMax)));
        pos = cr;
        // A CR ends the line, and one LF right after it belongs to that end. An LF elsewhere is an
        // ordinary byte: "\r\r\n\n" gives two empty lines and then a line holding "\n".
        if (pos < eof && ++pos < eof && bytes[pos] == '\n') ++pos;
    }
    return lines;
}

// The cuts are positions in the whole text and must not go down; equal ones give an empty piece.
StringList LinesInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
    StringList lines;
    auto add = [&lines](std::string_view line) { lines.emplace_back(line); };
    RecordLineSplitter splitter;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        splitter.Feed(bytes.substr(from, cut - from), add);
        from = cut;
    }
    splitter.Feed(bytes.substr(from), add);
    // A last line without a CR, such as "abc", is known to be complete only here.
    splitter.Finish(add);
    return lines;
}

// The long entry has lines of 300, 255 and 256 bytes: far over the limit, exactly at it and one
// past it.
const std::string kTricky[] = {
    "",
    "\r",
    "\n",
    "\r\n\r\n",
    "\r\r\n\n",
    "abc",
    "VERS2022\r\nSELF00000001\r\n",
    "a\nb\r\nc\rd\n\re",
    "x\r\x1a\r\nafter",
    "\x1a",
    "ab\x1a\x1a",
    std::string(300, 'l') + "\r\n" + std::string(255, 'm') + "\r" + std::string(256, 'n'),
    std::string("nul\0inside\r\nline", 17),
};

TEST(RecordLineSplitter, EveryCutGivesTheLinesOfTheWholeFile) {
    for (const std::string& bytes : kTricky) {
        const StringList expected = ReferenceLines(bytes);
        EXPECT_EQ(LinesInPieces(bytes, {}), expected);
        // Cutting at 0 and at the full size feeds an empty piece, which must change nothing.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
            ASSERT_EQ(LinesInPieces(bytes, {cut}), expected) << "cut at " << cut;
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < bytes.size(); ++i)
            everyByte.push_back(i);
        EXPECT_EQ(LinesInPieces(bytes, everyByte), expected);
    }
}

TEST(RecordLineSplitter, RandomBytesInRandomPieces) {
    // The fixed seed lets a failing round be repeated.
    std::mt19937 rng(7);
    const char alphabet[] = {'\r', '\n', '\x1a', 'a', 'b', '\0'};
    for (int round = 0; round < 300; ++round) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(0, 700)(rng), 'x');
        // About one byte in three is replaced. The zero byte, last in the alphabet, can come up in
        // only one pick of eight.
        for (char& c : bytes)
            if (rng() % 3 == 0) c = alphabet[rng() % (rng() % 8 == 0 ? 6 : 5)];
        std::vector<std::size_t> cuts;
        // A step may be 0, which repeats a cut and feeds an empty piece.
        for (std::size_t at = 0; at < bytes.size(); at += rng() % 300)
            cuts.push_back(at);
        ASSERT_EQ(LinesInPieces(bytes, cuts), ReferenceLines(bytes)) << round;
    }
}

TEST(RecordLineSplitter, ZerosActAsZeroBytes) {
    const std::string head = "VERS2022\r";
    // With n = 0 the LF follows the CR and is dropped, leaving "tail". With 254 zeros the LF is
    // the 255th byte and the last one kept; with 255 it is cut off.
    for (std::size_t n : {0u, 1u, 254u, 255u, 256u, 5000u}) {
        StringList lines;
        auto add = [&lines](std::string_view line) { lines.emplace_back(line); };
        RecordLineSplitter splitter;
        splitter.Feed(head, add);
        splitter.FeedZeros(n, add); // an LF after the CR would be swallowed; a zero is not
        splitter.Feed("\ntail\r\n", add);
        splitter.Finish(add);
        EXPECT_EQ(lines, ReferenceLines(head + std::string(n, '\0') + "\ntail\r\n")) << n;
    }
}

} // namespace
} // namespace nodaria
