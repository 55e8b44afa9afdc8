// File > Export...: the registry in one of the registry's export formats, to a file or a
// folder the user names. Every OID and RA is read from its file, as the page would show it.
#include "registry/export.h"

#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/vocabulary.h"
#include "tree/find.h"
#include "ui/form1.h"
#include "ui/status_text.h"

namespace nodaria {

void TForm1::ExportRegistry() {
    const std::vector<ExportFormat>& formats = ExportFormats();
    std::vector<ExportFilter> filters;
    filters.reserve(formats.size());
    for (const ExportFormat& format : formats)
        filters.push_back({format.description, format.suffix, format.folder});
    const std::optional<ExportChoice> choice = dialogs.ChooseExport(filters, FolderInUse());
    if (!choice || choice->format >= formats.size() || choice->path.empty()) return;
    const ExportFormat& format = formats[choice->format];
    // The page's edits are part of the registry being exported.
    SaveCurrentRecord();
    std::vector<ExportedOid> oids;
    std::vector<ExportedRa> ras;
    for (int i = 1; i <= Outline1.Count(); ++i) {
        const TreeItem& item = Outline1.ItemAt(i);
        const CaptionParts caption = SplitCaption(item.Text());
        if (caption.kind == CaptionParts::None || item.Link() == ItemLink::Missing) continue;
        const bool oid = caption.kind == CaptionParts::Oid;
        const std::string fileName =
            RecordFileName(oid ? RecordKind::Oid : RecordKind::Ra, item.Data);
        // A record left out unseen would pass for the registry.
        const auto refuse = [&](const std::string& cause) {
            ShowError(fileName + " cannot be read (" + cause + "); nothing was exported");
        };
        if (oid) {
            OidDef rec;
            const ReadOutcome outcome = TryReadOidFile(registry_.PathOf(fileName), rec);
            if (!outcome.Ok()) refuse(outcome.Cause);
            oids.push_back(ExportedOidOf(std::string(caption.dotted), rec));
        } else {
            RaDef rec;
            const ReadOutcome outcome = TryReadRaFile(registry_.PathOf(fileName), rec);
            if (!outcome.Ok()) refuse(outcome.Cause);
            ras.push_back(ExportedRaOf(std::string(caption.name), rec));
        }
    }
    std::string target = choice->path;
    if (!format.folder && !format.suffix.empty() && !target.ends_with(format.suffix))
        target += format.suffix;
    WriteExport(format, oids, ras, target);
    ShowStatus("Exported " + GroupThousands(static_cast<long long>(oids.size())) + " OIDs and " +
               GroupThousands(static_cast<long long>(ras.size())) + " RAs to " + target);
}

} // namespace nodaria
