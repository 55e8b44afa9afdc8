/*
 * Checks the conversions between a dotted OID, its DER bytes as hex text and ASN.1 value notation.
 * Known pairs run through the encoder and the decoder, then come looser input, the long length
 * form and refusals with their messages. Much of the decoder's work is to tell a whole DER value
 * from bare contents, which DerInput::Contents settles by force. Value notation takes its names
 * from a lookup that the caller passes in.
 */
#include "registry/notation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace nodaria {
namespace {

// Both directions are compared with der as exact text, so an entry needs the tag, the length,
// upper case and single blanks.
struct KnownEncoding {
    const char* dotted;
    const char* der;
};

// Published DER examples, plus the boundaries of the first two arcs and of machine words.
const KnownEncoding kKnownEncodings[] = {
    {"1.2.840.113549.1.1.11", "06 09 2A 86 48 86 F7 0D 01 01 0B"},
    {"2.5.4.3", "06 03 55 04 03"},
    {"2.999", "06 02 88 37"},
    {"1.3.6.1", "06 03 2B 06 01"},
    {"2.25.329800735698586629295641978511506172918",
     "06 14 69 83 F0 9D A7 EB CF DE E0 C7 A1 A7 B2 C0 94 8C C8 F9 D7 76"},
    {"0.39", "06 01 27"},
    {"1.0", "06 01 28"},
    {"1.39", "06 01 4F"},
    {"2.0", "06 01 50"},
    {"2.40", "06 01 78"},
    {"1.2.4294967296", "06 06 2A 90 80 80 80 00"},
    {"2.18446744073709551616", "06 0A 82 80 80 80 80 80 80 80 80 50"},
};

TEST(Notation, EncodesAndDecodesKnownEncodings) {
    for (const auto& known : kKnownEncodings) {
        SCOPED_TRACE(known.dotted);
        // The first two arcs share one number, 40 times the first plus the second. For 2.999 that
        // is 1079, or 8 * 128 + 55, which gives 88 37. Two entries have arcs beyond 64 bits, so a
        // machine word cannot hold them.
        EXPECT_EQ(EncodeOidDerHex(known.dotted), known.der);
        // Going back, a first number from 80 up belongs to arc 2: 4F is 79 and gives 1.39, 50 is
        // 80 and gives 2.0, 78 is 120 and gives 2.40.
        EXPECT_EQ(DecodeOidDerHex(known.der), known.dotted);
    }
}

TEST(Notation, DecodesWithoutTagLengthOrBlanksInEitherCase) {
    EXPECT_EQ(DecodeOidDerHex("2A864886F70D01010B"), "1.2.840.113549.1.1.11");
    EXPECT_EQ(DecodeOidDerHex("2a 86 48 86 f7 0d 01 01 0b"), "1.2.840.113549.1.1.11");
    // Here the tag and length are present but unspaced; they must be taken off, not read as arcs.
    EXPECT_EQ(DecodeOidDerHex("0603550403"), "2.5.4.3");
    EXPECT_EQ(DecodeOidDerHex("\t55 04 03 "), "2.5.4.3");
}

TEST(Notation, LongContentGetsTheLongLengthFormAndReadsBack) {
    // 1.3 takes one byte and the 130 further arcs one each, 131 or hex 83 in all. That is above
    // 127, so the length needs the extra byte 81 in front.
    std::string dotted = "1.3";
    for (int i = 0; i < 130; ++i)
        dotted += ".1";
    const auto hex = EncodeOidDerHex(dotted);
    EXPECT_EQ(hex.substr(0, 12), "06 81 83 2B ");
    EXPECT_EQ(DecodeOidDerHex(hex), dotted);
}

TEST(Notation, RefusesWhatIsNotAnEncodableOid) {
    // Under 0 and 1 the second arc ends at 39, since 0.40 would encode to the same byte as 1.0.
    // Leading zeros are refused too: 1.02 would read back as 1.2.
    for (const char* dotted : {"", "1", "3.1", "0.40", "1.40", "1..2", ".1", "1.2.", "1.a",
                               "OID:1.2", "1.02", "00.1", "2.999.007"}) {
        SCOPED_TRACE(dotted);
        EXPECT_THROW(EncodeOidDer(dotted), NotationError);
    }
}

TEST(Notation, RefusesMalformedEncodingsWithTheirCause) {
    // cause is a part of the message, not the whole of it. Byte positions count from 1 and include
    // tag and length, so the 80 in "06 03 2B 80 01" is byte 4. A leading 06 is held to its length,
    // while "2B 06 81" makes no whole value and is read as contents.
    const struct {
        const char* hex;
        const char* cause;
    } cases[] = {
        {"06 04 2B 06 01", "the length says 4 bytes, 3 follow"},
        {"06 02 2B 06 01", "the length says 2 bytes, 3 follow"},
        {"06 01 2B 06", "the length says 1 byte, 2 follow"},
        {"06 03 2B", "the length says 3 bytes, 1 follows"},
        // A whole value of another tag is no OID, though its bytes would read as arcs.
        {"0A 01 2A", "the bytes are a whole value of tag 0A, not an OID (tag 06)"},
        {"04 03 2B 06 01", "a whole value of tag 04"},
        {"06 03 2B 80 01", "byte 4 starts an arc with 80"},
        {"80 01", "byte 1 starts an arc with 80"},
        {"06 02 2B 86", "the last arc is cut off"},
        {"2B 06 81", "the last arc is cut off"},
        {"06 81 03 2B 06 01", "shortest form"},
        {"06 80 2B 06 01 00 00", "indefinite"},
        {"06 82 01", "ends inside its length"},
        {"06", "ends before its length"},
        {"06 00", "no arcs"},
        {"2B 06 0", "odd number"},
        {"2B 0G", "'G' is not a hex digit"},
        {"2B:06", "':' is not a hex digit"},
        {"  ", "no hex bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        try {
            // Reaching the next line means the input was decoded. An exception of another type
            // passes the catch and fails the test as well.
            DecodeOidDerHex(c.hex);
            ADD_FAILURE() << "accepted";
        } catch (const NotationError& e) {
            EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
        }
    }
}

// Contents alone are read as arcs whatever their first byte, even one that reads as a tag.
TEST(Notation, ContentsAloneAreReadAsArcs) {
    // 0A is 10 and gives 0.10, then 01 and 2A follow as arcs 1 and 42. Without Contents the same
    // bytes are refused as a whole value of tag 0A.
    EXPECT_EQ(DecodeOidDerHex("0A 01 2A", DerInput::Contents), "0.10.1.42");
    EXPECT_EQ(DecodeOidDerHex("06 03 2B", DerInput::Contents), "0.6.3.43");
    EXPECT_EQ(DecodeOidDerHex("2B 06 01", DerInput::Contents), "1.3.6.1");
    // Bytes that do not make a value of their own stay contents without being asked.
    EXPECT_EQ(DecodeOidDerHex("55 04 03"), "2.5.4.3");
    // Contents turns off the search for a tag, not the checks on arcs: 86 announces another byte
    // and none follows.
    EXPECT_THROW(DecodeOidDerHex("2B 86", DerInput::Contents), NotationError);
}

TEST(Notation, ValueNotationNamesEachArcWhereTheRegistryHasAnIdentifier) {
    const std::map<std::string, std::string> ids = {{"1", "iso"},
                                                    {"1.3", "identified-organization"},
                                                    {"1.3.6", "dod"},
                                                    {"1.3.6.1", "internet"},
                                                    {"1.2", "member-body"}};
    // An empty string stands for an arc without an identifier, which is then written as a bare
    // number. The key is the whole path down to the arc, so 3 is named as "1.3".
    const auto lookup = [&](const std::string& dotted) {
        const auto it = ids.find(dotted);
        return it == ids.end() ? std::string() : it->second;
    };
    EXPECT_EQ(Asn1ValueNotation("1.3.6.1", lookup),
              "{ iso(1) identified-organization(3) dod(6) internet(1) }");
    EXPECT_EQ(Asn1ValueNotation("1.2.840.113549", lookup), "{ iso(1) member-body(2) 840 113549 }");
    EXPECT_EQ(Asn1ValueNotation("2.25", lookup), "{ 2 25 }");
    // A single arc is accepted here, though the encoder refuses "1".
    EXPECT_EQ(Asn1ValueNotation("1", lookup), "{ iso(1) }");
    // A null lookup is allowed and leaves bare numbers.
    EXPECT_EQ(Asn1ValueNotation("1.3", nullptr), "{ 1 3 }");
    EXPECT_THROW(Asn1ValueNotation("1..3", lookup), NotationError);
    EXPECT_THROW(Asn1ValueNotation("1.03", lookup), NotationError);
}

} // namespace
} // namespace nodaria
