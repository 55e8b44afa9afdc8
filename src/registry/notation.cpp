/*
 * Converts OIDs between dotted text, DER bytes and ASN.1 value notation. Encoding splits and
 * checks the text, turns its arcs into big numbers, folds the first two into one and writes them
 * as base-128 groups behind a tag and a length. Decoding runs the other way: hex digits become
 * bytes, the tag and length are checked and stripped, and each group run becomes decimal digits
 * again. The limb helpers work in place on a caller's number and rely on zero being the empty
 * vector. Input that breaks a rule ends in NotationError, with no partial result returned.
 */
#include "registry/notation.h"

#include "text/text.h"

#include <algorithm>
#include <cstddef>

namespace nodaria {

namespace {

// An unsigned number of any size: 32-bit limbs, least significant first, no high zero limbs.
using BigNumber = std::vector<std::uint32_t>;

// Computes n * factor + addend in place. The 64-bit product plus carry cannot overflow, and the
// carry left over fits one limb. Zero times anything plus zero stays the empty vector.
void MultiplyAdd(BigNumber& n, std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (auto& limb : n) {
        const std::uint64_t v = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(v);
        carry = v >> 32;
    }
    if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
}

// Divides n in place and returns the remainder.
std::uint32_t DivideSmall(BigNumber& n, std::uint32_t divisor) {
    // Long division from the top limb down. The rest stays below the divisor, so each quotient
    // fits 32 bits.
    std::uint64_t rest = 0;
    for (std::size_t i = n.size(); i-- > 0;) {
        const std::uint64_t v = (rest << 32) | n[i];
        n[i] = static_cast<std::uint32_t>(v / divisor);
        rest = v % divisor;
    }
    // Without trimming, the loops in ToDigits and AppendBase128 that run until n is empty would
    // not end.
    while (!n.empty() && n.back() == 0)
        n.pop_back();
    return static_cast<std::uint32_t>(rest);
}

// n - small; n must be at least small.
void SubtractSmall(BigNumber& n, std::uint32_t small) {
    std::uint64_t borrow = small;
    for (auto& limb : n) {
        if (borrow == 0) break;
        // Lends 2^32 to the limb beforehand; if the high half of v is zero, the loan was used up
        // and the next limb owes 1.
        const std::uint64_t v = std::uint64_t{limb} + (std::uint64_t{1} << 32) - borrow;
        limb = static_cast<std::uint32_t>(v);
        borrow = (v >> 32) != 0 ? 0 : 1;
    }
    while (!n.empty() && n.back() == 0)
        n.pop_back();
}

// Judges by limb count, so it is right only while n has no high zero limbs.
bool LessThanSmall(const BigNumber& n, std::uint32_t small) {
    return n.empty() || (n.size() == 1 && n[0] < small);
}

// Does not check its characters: callers pass arcs that SplitArcs has found to be digits only.
BigNumber FromDigits(const std::string& digits) {
    BigNumber n;
    for (const char c : digits)
        MultiplyAdd(n, 10, static_cast<std::uint32_t>(c - '0'));
    while (!n.empty() && n.back() == 0)
        n.pop_back();
    return n;
}

std::string ToDigits(BigNumber n) {
    if (n.empty()) return "0";
    std::string digits;
    while (!n.empty()) {
        std::uint32_t chunk = DivideSmall(n, 1000000000);
        // Inner chunks keep their zeros, the topmost drops its leading ones. 5000000007 gives
        // chunk 7 with 5 left, so 7 and eight zeros are pushed, then 5; reversed, that is the
        // number again.
        for (int i = 0; i < 9 && (chunk != 0 || !n.empty()); ++i) {
            digits.push_back(static_cast<char>('0' + chunk % 10));
            chunk /= 10;
        }
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Base-128 groups, most significant first, the high bit set on all but the last.
void AppendBase128(BigNumber n, DerBytes& out) {
    DerBytes groups;
    // Runs at least once, so an arc of zero still yields the single byte 00. 840 gives the groups
    // 72 and 6, written as 86 48.
    do {
        groups.push_back(static_cast<std::uint8_t>(DivideSmall(n, 128)));
    } while (!n.empty());
    for (std::size_t i = groups.size(); i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(groups[i] | (i == 0 ? 0x00 : 0x80)));
}

std::vector<std::string> SplitArcs(const std::string& dotted) {
    std::vector<std::string> arcs;
    std::size_t start = 0;
    while (true) {
        const auto dot = dotted.find('.', start);
        arcs.push_back(dotted.substr(start, dot == std::string::npos ? dot : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // An empty text, a doubled dot or a dot at either end has left an empty arc here, which is
    // refused.
    for (const auto& arc : arcs) {
        if (arc.empty() || !std::all_of(arc.begin(), arc.end(), IsAsciiDigit))
            throw NotationError("'" + dotted + "' is not a dotted OID");
        // "02" would encode as 2, so the notation would not say what was asked for.
        if (arc.size() > 1 && arc.front() == '0')
            throw NotationError("'" + dotted + "' has an arc with a leading zero");
    }
    return arcs;
}

void AppendLength(std::size_t length, DerBytes& out) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    // Long form: 300 is collected as 2C 01, then written reversed behind its byte count as 82 01
    // 2C.
    DerBytes bytes;
    for (; length != 0; length >>= 8)
        bytes.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.push_back(static_cast<std::uint8_t>(0x80 | bytes.size()));
    out.insert(out.end(), bytes.rbegin(), bytes.rend());
}

// Where the content starts after the tag; the length must be minimal and match exactly.
std::string Bytes(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// Where the contents of a tagged value begin; a length that does not fit is refused.
std::size_t ContentStart(const DerBytes& bytes) {
    if (bytes.size() < 2) throw NotationError("the encoding ends before its length");
    std::size_t length = bytes[1];
    std::size_t start = 2;
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        if (count == 0) throw NotationError("an indefinite length is not DER");
        // Bounds the count before the loop, so that it neither shifts bytes out of length nor
        // reads past the end.
        if (count > sizeof(std::size_t) || bytes.size() < 2 + count)
            throw NotationError("the encoding ends inside its length");
        length = 0;
        for (std::size_t i = 0; i < count; ++i)
            length = (length << 8) | bytes[2 + i];
        // Refuses 82 00 90 for its leading zero and 81 05 because 5 fits the short form.
        if (bytes[2] == 0 || length < 0x80)
            throw NotationError("the length is not in its shortest form");
        start = 2 + count;
    }
    // Compared for equality, so surplus bytes after the value are refused as well as missing ones.
    const std::size_t actual = bytes.size() - start;
    if (length != actual)
        throw NotationError("the length says " + Bytes(length) + ", " + std::to_string(actual) +
                            (actual == 1 ? " follows" : " follow"));
    return start;
}

// A tag, a length in DER's form and exactly that many bytes: a whole value of its own.
bool IsTaggedValue(const DerBytes& bytes) {
    // Uses the exception as the answer: 0A 01 2A passes, while 2B 06 01 fails because its second
    // byte claims six bytes and one follows. A value with no contents does not count.
    try {
        return bytes.size() > 2 && ContentStart(bytes) < bytes.size();
    } catch (const NotationError&) {
        return false;
    }
}

int HexValue(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

DerBytes EncodeOidDer(const std::string& dotted) {
    const auto arcs = SplitArcs(dotted);
    if (arcs.size() < 2) throw NotationError("'" + dotted + "' has one arc; DER needs two");
    const BigNumber first = FromDigits(arcs[0]);
    BigNumber second = FromDigits(arcs[1]);
    if (!LessThanSmall(first, 3))
        throw NotationError("'" + dotted + "' does not start with 0, 1 or 2");
    // Zero has no limbs, so first[0] may be read only when first is not empty.
    const std::uint32_t top = first.empty() ? 0 : first[0];
    if (top < 2 && !LessThanSmall(second, 40))
        throw NotationError("'" + dotted + "' has a second arc over 39");
    // The first two arcs share one number, top * 40 + second: 2.999 becomes 1079, encoded 88 37.
    // Under 2 the second arc has no upper limit, hence the big number.
    MultiplyAdd(second, 1, top * 40);

    DerBytes content;
    AppendBase128(second, content);
    for (std::size_t i = 2; i < arcs.size(); ++i)
        AppendBase128(FromDigits(arcs[i]), content);

    DerBytes der{0x06};
    // The length precedes the contents, so these had to be built in a buffer of their own first.
    AppendLength(content.size(), der);
    der.insert(der.end(), content.begin(), content.end());
    return der;
}

std::string HexBytes(const DerBytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const auto b : bytes) {
        if (!hex.empty()) hex.push_back(' ');
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0F]);
    }
    return hex;
}

std::string EncodeOidDerHex(const std::string& dotted) {
    return HexBytes(EncodeOidDer(dotted));
}

std::string DecodeOidDer(const DerBytes& bytes, DerInput input) {
    // With DerInput::Contents a leading 06 is read as an arc and the check for other tags is
    // skipped.
    const bool tagged = input == DerInput::TaggedOrContents && !bytes.empty() && bytes[0] == 0x06;
    if (input == DerInput::TaggedOrContents && !tagged && IsTaggedValue(bytes))
        throw NotationError("the bytes are a whole value of tag " + HexBytes({bytes[0]}) +
                            ", not an OID (tag 06)");
    const std::size_t start = tagged ? ContentStart(bytes) : 0;
    // Also catches empty input, where start and size are both 0.
    if (start == bytes.size()) throw NotationError("the encoding holds no arcs");
    std::string dotted;
    BigNumber arc;
    bool startOfArc = true;
    bool firstArc = true;
    for (std::size_t i = start; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        // A leading 80 adds only zero bits. Inside an arc the same byte is valid, as in 81 80 00.
        if (startOfArc && b == 0x80)
            throw NotationError("byte " + std::to_string(i + 1) +
                                " starts an arc with 80, which is not its shortest form");
        startOfArc = false;
        MultiplyAdd(arc, 128, b & 0x7Fu);
        if (b & 0x80) continue;
        if (firstArc) {
            // Undoes the folding: 2B is 43, giving 1.3, and 88 37 is 1079, giving 2.999. From 80
            // upwards the top arc is 2, however large the number.
            const std::uint32_t top = LessThanSmall(arc, 40) ? 0 : LessThanSmall(arc, 80) ? 1 : 2;
            SubtractSmall(arc, top * 40);
            dotted = std::to_string(top) + "." + ToDigits(arc);
            firstArc = false;
        } else {
            dotted += '.';
            dotted += ToDigits(arc);
        }
        arc.clear();
        startOfArc = true;
    }
    // The last byte seen still had its high bit set, so the number being collected is incomplete.
    if (!startOfArc) throw NotationError("the last arc is cut off: its last byte has 80 set");
    return dotted;
}

std::string DecodeOidDerHex(const std::string& hex, DerInput input) {
    DerBytes bytes;
    // Holds the first digit of a pair, -1 between pairs. Blanks do not reset it, so "0 6" reads as
    // the byte 06.
    int high = -1;
    for (const char c : hex) {
        if (c == ' ' || c == '\t') continue;
        const int v = HexValue(c);
        if (v < 0) throw NotationError(std::string("'") + c + "' is not a hex digit");
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) throw NotationError("an odd number of hex digits");
    if (bytes.empty()) throw NotationError("no hex bytes");
    return DecodeOidDer(bytes, input);
}

std::string Asn1ValueNotation(const std::string& dotted, const FirstIdentifierLookup& lookup) {
    const auto arcs = SplitArcs(dotted);
    std::string notation = "{";
    std::string prefix;
    for (const auto& arc : arcs) {
        // Grows to the dotted form ending at this arc: for 1.3.6 the lookup is asked for 1, 1.3
        // and 1.3.6.
        prefix += (prefix.empty() ? "" : ".") + arc;
        // An empty lookup function is allowed and leaves bare numbers throughout.
        const std::string id = lookup ? lookup(prefix) : std::string();
        notation += " " + (id.empty() ? arc : id + "(" + arc + ")");
    }
    return notation + " }";
}

} // namespace nodaria
