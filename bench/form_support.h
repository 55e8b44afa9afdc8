#pragma once
// The real main window for benchmarks: silent dialogs, start-up in a registry directory,
// finding items, the start-up floor (every record file read once), and windows on cached
// registries for benchmarks that change a file and put it back.

#include "gen_cache.h"
#include "gen_registry.h"
#include "ui/dialogs.h"
#include "ui/form1.h"

#include <initializer_list>
#include <map>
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

// Makes the registry directory the working directory (the settings file is ./NODARIA.INI).
void EnterRegistry(const RegistryInfo& registry);

// Constructs the window, shows it (FormShow loads the tree) and forces the first paint.
std::unique_ptr<TForm1> StartWindow(Dialogs& dialogs);

// Index of the first OID item whose Data is the record number; 0 when there is none.
int FindOidItem(TForm1& form, const std::string& fileId);

// Selects the item as a click would and lets the window finish its updates.
void SelectItem(TForm1& form, int index);

// The file name the OID page shows (Label16).
std::string ShownFile(const TForm1& form);

// A window on a cached registry whose runs change one OID file. The constructor enters the
// registry, starts the window, keeps the file's bytes and marks the registry as changed.
struct WindowSession {
    WindowSession(const RegistryInfo& on, const std::string& fileId);
    // Writes the file back and drops the window. Unless restored, the mark stays, so that the
    // next run makes the registry anew.
    void Close(bool restored);

    RegistryInfo registry;
    SilentDialogs dialogs;
    std::unique_ptr<TForm1> form;
    std::string file;     // the OID file the runs change
    std::string original; // its bytes as generated
    std::unique_ptr<ChangeMark> mark;
};

class Results;

// What RunWindowBenchmarks needs of the sessions.
class SessionSet {
public:
    virtual ~SessionSet() = default;
    // Looked up once before any run: CachedRegistry() would make a registry anew while a
    // session has it marked as changed.
    void LookUp(std::initializer_list<int> sizes);
    virtual void CloseAll() = 0;

protected:
    std::map<int, RegistryInfo> registries_;
};

// One session per registry size, opened on first use. S derives from WindowSession, is made
// from the RegistryInfo, and tells by Restorable() whether its runs left only its file changed.
template <class S> class SessionsBySize : public SessionSet {
public:
    S& For(int oids) {
        auto& s = sessions_[oids];
        if (!s) s = std::make_unique<S>(registries_.at(oids));
        return *s;
    }
    void CloseAll() override {
        for (auto& [oids, s] : sessions_)
            s->Close(s->Restorable());
        sessions_.clear();
    }

private:
    std::map<int, std::unique_ptr<S>> sessions_;
};

// The runs of a window benchmark: the offscreen application, the registries of these sizes,
// the benchmarks registerRuns adds, and then every session closed while the application is
// still there. False when the arguments were bad.
bool RunWindowBenchmarks(int& argc, char** argv, SessionSet& sessions,
                         std::initializer_list<int> sizes, void (*registerRuns)(),
                         Results& results);

// What start-up cannot avoid: GetDataPath before each record file, and every OID file reached
// from the root read once with ReadOidFile, plus the RA root file. Returns the files read.
int ReadAllRecordsOnce();

// Every OID file of the data directory read once, in directory order, after one listing.
int ReadEveryOidFile(const std::string& dir);

// Peak resident set of this program image (VmHWM, which exec starts afresh), in KiB.
long PeakRssKb();

// Nanoseconds of a steady clock, for manual timing.
double NowNs();

} // namespace nodaria::bench
