#pragma once
// A main window for one gui test: a scratch working folder (colorscheme.cfg
// lands there), the simulated instrument on a scratch flash image, language
// choice kept in memory, and scripted dialogs.
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <string>

#include "core/plugins/DynamicLibrary.h"
#include "core/settings/Language.h"
#include "gui/app/MainForm.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace calderix::test {

// The simulated instrument's control exports (fault injection, counters).
class SimulatorControl {
public:
    SimulatorControl() : lib_(BinDir() + "/Tarnwire.so") {
        control_ = lib_.Function<int (*)(const char*)>("TarnwireControl");
        counter_ = lib_.Function<long (*)(const char*)>("TarnwireCounter");
        lastService_ = lib_.Function<void (*)(unsigned char*)>("TarnwireLastServiceBuffer");
    }
    bool Loaded() const { return control_ && counter_ && lastService_; }
    int operator()(const std::string& command) const { return control_ ? control_(command.c_str()) : -1; }
    long Counter(const std::string& name) const { return counter_ ? counter_(name.c_str()) : -1; }
    std::array<unsigned char, 8> LastService() const {
        std::array<unsigned char, 8> b{};
        if (lastService_) lastService_(b.data());
        return b;
    }

private:
    DynamicLibrary lib_;
    int (*control_)(const char*) = nullptr;
    long (*counter_)(const char*) = nullptr;
    void (*lastService_)(unsigned char*) = nullptr;
};

class GuiHarness {
public:
    // programDir: where Lib/, Langs/ and Tarnwire.so are (the build's bin/ by default).
    explicit GuiHarness(const std::string& programDir = BinDir()) : oldCwd_(QDir::currentPath()) {
        qputenv("CALDERIX_SIM_IMAGE", QByteArray::fromStdString(dir.Path("flash.img")));
        QDir::setCurrent(QString::fromStdString(dir.Root()));
        options.programDir = QString::fromStdString(programDir);
        options.dialogs = &dialogs;
        options.settings = &settings;
        options.watchDevices = false;
        sim("clear-faults");
        sim("status");
        sim("init-result 2");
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

    TempDir dir;
    ScriptedDialogs dialogs;
    MemorySettingsStore settings;
    SimulatorControl sim;
    MainFormOptions options;
    std::unique_ptr<TMainForm> form;

private:
    QString oldCwd_;
};

}  // namespace calderix::test
