#pragma once
// A main window for one gui test: a scratch working folder, a scratch user
// configuration folder (where colorscheme.cfg is saved: never the real
// user's), the simulated instrument on a scratch flash image, language
// choice kept in memory, and scripted dialogs.
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <string>

#include "core/settings/Language.h"
#include "gui/app/MainForm.h"
#include "support/ScriptedDialogs.h"
#include "support/SimulatedInstrument.h"
#include "support/TempDir.h"

namespace calderix::test {

class GuiHarness {
public:
    // programDir: where Lib/, Langs/ and Tarnwire.so are (the build's bin/ by default).
    explicit GuiHarness(const std::string& programDir = BinDir()) : oldCwd_(QDir::currentPath()) {
        QDir::setCurrent(QString::fromStdString(dir.Root()));
        options.programDir = QString::fromStdString(programDir);
        options.dialogs = &dialogs;
        options.settings = &settings;
        options.watchDevices = false;
        options.configDir = QString::fromStdString(dir.Path("config"));
        sim.Control("status");
        sim.Control("init-result 2");
    }
    ~GuiHarness() {
        form.reset();
        SetCurrentLanguageFile("");
        QDir::setCurrent(oldCwd_);
    }
    TMainForm& Start() {
        form = std::make_unique<TMainForm>(options);
        form->show();
        return *form;
    }
    template <class W>
    W* Active() const {
        return qobject_cast<W*>(form->MdiArea()->activeSubWindow());
    }
    std::string Path(const std::string& name) const { return dir.Path(name); }
    // The user's colour scheme file the program saves on exit.
    std::string SchemePath() const { return dir.Path("config/colorscheme.cfg"); }

    TempDir dir;
    ScriptedDialogs dialogs;
    MemorySettingsStore settings;
    SimulatedInstrument sim{dir.Path("flash.img")};
    MainFormOptions options;
    std::unique_ptr<TMainForm> form;

private:
    QString oldCwd_;
};

}  // namespace calderix::test
