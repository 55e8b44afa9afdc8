#pragma once
// Notations of an OID beyond its dotted form: the DER encoding and the ASN.1 value notation.
// Arcs are digit strings of any length (2.25 UUID arcs have 128 bits), never machine integers.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodaria {

// A dotted OID or an encoding that cannot be converted; what() says why.
class NotationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using DerBytes = std::vector<std::uint8_t>;

// The whole encoding, tag 06 and length included. Needs at least two arcs, the first 0, 1 or 2
// and the second at most 39 under 0 and 1; otherwise NotationError.
DerBytes EncodeOidDer(const std::string& dotted);
// Upper-case hex bytes separated by blanks: "06 03 2B 06 01".
std::string HexBytes(const DerBytes& bytes);
std::string EncodeOidDerHex(const std::string& dotted);

// What an encoding given to decode may be.
enum class DerInput {
    // The whole encoding, tag 06 and length, or the contents alone. A first byte 06 is the tag
    // (contents starting with it would be an arc of 0.6, which is unassigned); bytes that are
    // a whole value of another tag (0A 01 2A, an enumeration) are refused, not read as arcs.
    TaggedOrContents,
    Contents, // the contents alone, whatever they begin with
};

// The dotted OID of an encoding given as bytes.
std::string DecodeOidDer(const DerBytes& bytes, DerInput input = DerInput::TaggedOrContents);
// The same from hex digits, with or without blanks between them.
std::string DecodeOidDerHex(const std::string& hex, DerInput input = DerInput::TaggedOrContents);

// Gives the first ASN.1 identifier of the OID with this dotted form, or "" where it has none.
using FirstIdentifierLookup = std::function<std::string(const std::string& dotted)>;

// "{ iso(1) identified-organization(3) dod(6) internet(1) }": each arc with the identifier of
// the OID it ends, a bare number where there is none.
std::string Asn1ValueNotation(const std::string& dotted, const FirstIdentifierLookup& lookup);

} // namespace nodaria
