/*
 * Translates between a dotted OID and the hex text of its DER encoding, and adds the names the
 * registry has for it. Both directions translate first and load the tree only when that has
 * succeeded, so a malformed value is reported without reading a record. The registry supplies
 * names only: an OID it does not hold still gives a result and exit status 0.
 */
#include "cli/cli.h"
#include "registry/notation.h"
#include "registry/utf8.h"

#include <cstdio>

namespace nodaria::cli {
namespace {

// A value that is no OID or no encoding of one: one line naming the fault, without the usage,
// since the command line itself was right.
int Refuse(const char* command, const NotationError& e) {
    std::fprintf(stderr, "nodaria-cli %s: %s\n", command, Latin1ToUtf8(e.what()).c_str());
    return kError;
}

// Bytes that are a value of another tag may still be meant as an OID's contents: say what
// they would be. Bytes that begin with the tag 06 were meant as a whole encoding.
int RefuseDecode(const std::string& hex, DerInput input, const NotationError& e) {
    std::string why = e.what();
    // Input of nothing but blanks gives npos and gets no hint. For "0A 01 2A" the first pair is
    // not "06", so the bytes are tried again as contents.
    const auto first = hex.find_first_not_of(" \t");
    if (input == DerInput::TaggedOrContents && first != std::string::npos &&
        hex.compare(first, 2, "06") != 0) {
        try {
            // When this reading fails too, the exception comes before anything is appended, so the
            // message keeps the first fault alone.
            why += "; as an OID's contents alone (--contents) they are " +
                   DecodeOidDerHex(hex, DerInput::Contents);
        } catch (const NotationError&) {
        }
    }
    std::fprintf(stderr, "nodaria-cli decode: %s\n", Latin1ToUtf8(why).c_str());
    return kError;
}

int RunEncode(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {}, {});
    if (parsed.positionals.size() != 1) throw UsageError("encode takes one dotted OID");
    const std::string dotted = WithoutPrefix(ArgToLatin1(parsed.positionals.front()), kOidPrefix);
    std::string der;
    try {
        der = EncodeOidDerHex(dotted);
    } catch (const NotationError& e) {
        return Refuse("encode", e);
    }
    CommandTree loaded(context.DataPath());
    // Gives the first identifier of one leading part of the OID. The answer is empty both when the
    // registry lacks that part and when its page lists no identifier; the notation then shows the
    // bare number.
    const auto firstIdentifier = [&](const std::string& prefix) {
        const int index = loaded.FindOid(prefix);
        if (index == 0) return std::string();
        ReadOutcome read;
        const OidPage page = loaded.Records().TryReadOidPage(loaded.FileNameOf(index), read);
        return page.Asn1Ids.empty() ? std::string() : page.Asn1Ids.front();
    };
    Print("DER: " + der + "\nASN.1: " + Latin1ToUtf8(Asn1ValueNotation(dotted, firstIdentifier)) +
          "\n");
    return kOk;
}

int RunDecode(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {"--contents"}, {});
    if (parsed.positionals.empty()) throw UsageError("decode takes hex bytes");
    // --contents matters for contents that themselves begin with 06, the value of the tag.
    const DerInput input =
        parsed.flags.count("--contents") ? DerInput::Contents : DerInput::TaggedOrContents;
    std::string hex;
    // The bytes may come as one argument or several: 06, 03 and 2B typed apart are joined to "06
    // 03 2B ".
    for (const auto& p : parsed.positionals)
        hex += p + " ";
    std::string dotted;
    try {
        dotted = DecodeOidDerHex(hex, input);
    } catch (const NotationError& e) {
        return RefuseDecode(hex, input, e);
    }
    // The registry's caption for it, as find prints a match; a decode makes no settings file.
    CommandTree loaded(context.DataPathUnchanged());
    const int index = loaded.FindOid(dotted);
    // Index 0 means that the registry does not hold the OID; the line then has neither tab nor
    // caption, and the command still succeeds.
    Print(dotted +
          (index == 0 ? "" : "\t" + Latin1ToUtf8(std::string(loaded.Tree().ItemAt(index).Text()))) +
          "\n");
    return kOk;
}

} // namespace

// Both commands return kError for a malformed value without printing the synopsis, which is kept
// for a wrong command line.
const Command kEncodeCommand = {
    "encode", "encode OID", "DER and ASN.1 notation of an OID",
    "Prints two lines: the DER encoding of the dotted OID as upper-case hex bytes, tag and\n"
    "length included (\"DER: 06 03 2B 06 01\"), and its ASN.1 value notation with the first\n"
    "identifier of each arc the registry holds, a bare number where it holds none\n"
    "(\"ASN.1: { iso(1) identified-organization(3) dod(6) internet(1) }\"). The OID need not\n"
    "be in the registry; it needs two arcs at least, the first 0, 1 or 2.\n",
    RunEncode};

const Command kDecodeCommand = {
    "decode", "decode [--contents] HEX", "the dotted OID of a DER encoding",
    "Prints the dotted OID of a DER encoding given as hex bytes, with or without blanks, with\n"
    "or without the tag 06 and the length (\"decode 06 03 2B 06 01\", \"decode 2B0601\"),\n"
    "and when the registry holds that OID a tab and its caption, as find prints a match.\n"
    "A malformed encoding (a length that does not match, an arc with a leading 80, a last arc\n"
    "cut off) is refused with exit status 2, and so are bytes that are a whole value of\n"
    "another tag (\"0A 01 2A\", an enumeration), which are no OID.\n"
    "\n"
    "  --contents   the bytes are the contents alone, whatever they begin with\n",
    RunDecode};

} // namespace nodaria::cli
