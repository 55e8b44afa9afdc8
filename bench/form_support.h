#pragma once
// The real main window for the start-up and selection benchmarks: silent dialogs, start-up in
// a registry directory, finding and selecting items, and the start-up floor (every record file
// read once).

#include "gen_registry.h"
#include "ui/dialogs.h"
#include "ui/form1.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace nodaria::bench {

// Answers every question with Yes and shows nothing; failures are kept so that a benchmark
// can tell a run that did not do its work.
class SilentDialogs : public Dialogs {
public:
    void ErrorBox(const std::string& message) override;
    void InfoBox(const std::string&) override {}
    Answer Confirm(const std::string&) override { return Answer::Yes; }
    void FailureBox(const std::string& message) override;
    void Beep() override {}
    int problems = 0;
    std::string lastProblem;
};

// Sets QT_QPA_PLATFORM=offscreen unless a platform was chosen.
void UseOffscreenPlatform();

// Constructs the window, shows it (FormShow loads the tree) and forces the first paint.
std::unique_ptr<TForm1> StartWindow(Dialogs& dialogs);

// Index of the first OID item whose Data is the record number; 0 when there is none.
int FindOidItem(TForm1& form, const std::string& fileId);

// Selects the item as a click would and lets the window finish its updates.
void SelectItem(TForm1& form, int index);

// What start-up cannot avoid: GetDataPath before each record file, and every OID file reached
// from the root read once with ReadOidFile, plus the RA root file. Returns the files read.
int ReadAllRecordsOnce();

// The start-ups of state's iterations, each right after a read of the floor
// (ReadAllRecordsOnce), so that a slow phase of the machine touches both sides of the ratio.
// Each start-up is the iteration's time; the figures are means per iteration, in ns.
struct StartupBesideFloor {
    double startup = 0, floor = 0;
    int items = 0, files = 0; // of the last iteration
};
StartupBesideFloor TimeStartupsBesideFloor(benchmark::State& state, Dialogs& dialogs);

// Peak resident set of this program image (VmHWM, which exec starts afresh), in KiB.
long PeakRssKb();

} // namespace nodaria::bench
