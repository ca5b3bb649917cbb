// The program as a new user meets its shell: a language switch that reaches
// every open window and back, the built-in captions, the instrument windows'
// title buttons and tool buttons, the Instrument menu, the questions before a
// filtered band is replaced and before unsaved records are lost, suggested
// file names, the keyboard and wheel on a band, bounded parameter dialogs,
// filter descriptions and the flash editor's numbers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QScrollBar>
#include <QWheelEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include "core/band/BandDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/settings/Language.h"
#include "gui/ascan/AScanFiltersForm.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BScanFiltersForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/config/EditParForms.h"
#include "gui/device/FlashMarkupForm.h"
#include "gui/map/MapControlForm.h"
#include "gui/app/LanguageSelectDialog.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/common/RecordChange.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"
#include "support/LanguageSwitch.h"
#include "support/MenuEntries.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;
using calderix::test::SwitchLanguage;
using calderix::test::Entries;

namespace {

// Entry texts in the order Entries gives them, so that a test can look for a caption without
// knowing its position in the popup.
QStringList Texts(QMenu* m) {
    QStringList out;
    for (QAction* a : Entries(m)) out << a->text();
    return out;
}

// Opening and closing windows leaves posted events behind, and handling one may post another,
// hence several passes. Deferred deletions are sent separately because processEvents called
// outside a running event loop does not deliver them; a closed window would otherwise still exist
// when a test looks for it.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The text is looked up at the time of the call, so the same T(82) gives another string after a
// language switch. Keep the result in a variable when the earlier language's text is needed later.
QString T(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }


// The number n counts from 1, while ConfigNumber of the band's configuration counts from 0:
// opening band 4 gives ConfigNumber 3. The window is fetched after Settle, when a replaced one has
// had its chance to go. Callers test the result for null before using it.
TBandControlForm* OpenDeviceBand(TMainForm& form, int n) {
    form.OpenInstrumentRecord(FileKind::Band, n);
    Settle();
    return DeviceBandWindow(form);
}

}  // namespace

// The same set of checks runs three times over windows that stay open throughout: in English, in
// Russian and in English again. The stored choice must be written before Start, which reads it.
TEST(ShellHabits, LanguageSwitchRelabelsEveryWindowAndSwitchingBackRelabelsThemAgain) {
    GuiHarness h;
    h.settings.WriteString(kLanguageFileNameSetting, "English.txt");
    TMainForm& form = h.Start();
    TBandControlForm* band = OpenDeviceBand(form, 3);
    form.OpenInstrumentRecord(FileKind::Map, 1);
    Settle();
    TMapControlForm* map = DeviceMapWindow(form);
    Acquisition(form).ArrayCombinatoreToolButtonClick();
    TCombinatControlForm* array = Acquisition(form).CombinationWindow;
    ASSERT_TRUE(band && map && array);
    auto* status = form.findChild<QLabel*>("DeviceStatusLabel");
    // T is called inside the lambda, so each run expects the texts of the language then in force.
    // The band and map titles are compared by their beginning only, since more than the translated
    // word and the number follows there.
    const auto check = [&](const char* language) {
        SCOPED_TRACE(language);
        EXPECT_TRUE(band->windowTitle().startsWith(T(82) + "3:")) << band->windowTitle().toStdString();
        EXPECT_TRUE(map->windowTitle().startsWith(T(83) + "1:")) << map->windowTitle().toStdString();
        EXPECT_EQ(array->windowTitle(), T(167));
        EXPECT_TRUE(band->StatusText(0).startsWith(T(208)));
        EXPECT_TRUE(Texts(band->BScanPopupMenu()).contains(T(82) + " 1"));
        EXPECT_EQ(form.RecentFilesMenu()->title(), T(380));
        EXPECT_EQ(form.findChild<QAction*>("ReconnectAction")->text(), T(381));
        EXPECT_EQ(status->text(), T(383));
        EXPECT_EQ(form.findChild<QMenu*>("Instrument1")->title(), T(387));
    };
    check("English");
    const QString englishBand = T(82);
    SwitchLanguage(h, "Русский");
    ASSERT_TRUE(form.LanguageFileName.endsWith("Russian.txt"));
    // Were text 82 the same in both languages, the next check could pass on a title that had never
    // been relabelled.
    ASSERT_NE(T(82), englishBand);
    check("Russian");
    // A dialog shown now has the language's Cancel, and the English one after switching back.
    TEditParForm edit(&form);
    // One dialog object serves both languages: it is built while Russian is in force and shown
    // again after the switch back, so its button text has to be renewed and cannot just stay as
    // first set.
    edit.show();
    EXPECT_EQ(edit.CancelButton->text(), "Отмена");
    edit.hide();
    SwitchLanguage(h, "English");
    check("English again");
    edit.show();
    EXPECT_EQ(edit.CancelButton->text(), "Cancel");
    edit.hide();
}

// With no language file to load, the captions seen are the ones built into the program. The folder
// option has to be changed before Start for this to take effect.
TEST(ShellHabits, BuiltInCaptionsAndHintsReadAsWords) {
    GuiHarness h;
    h.options.programDir = QString::fromStdString(h.dir.Path("empty"));  // no language folder at all
    TMainForm& form = h.Start();
    // A language found after all would replace the captions compared below, so the test stops here
    // in that case.
    ASSERT_TRUE(form.LanguageFileName.isEmpty());
    auto* copyImage = form.findChild<QAction*>("CopyImageAction");
    auto* copyData = form.findChild<QAction*>("CopyDataAction");
    EXPECT_EQ(copyImage->text(), "Copy &image");
    EXPECT_EQ(copyData->text(), "Copy &data");
    EXPECT_EQ(form.findChild<QAction*>("CopyImage")->text(), "Copy &image");  // the Edit menu's item
    EXPECT_EQ(form.RecentFilesMenu()->title(), "Recent files");
    // The transport library is not in that folder either: the status says why there is no instrument.
    const QString status = form.findChild<QLabel*>("DeviceStatusLabel")->text();
    // The reason stands in the brackets. Only the beginning and the library's name are compared,
    // which leaves the rest of the wording free.
    EXPECT_TRUE(status.startsWith("No instrument (")) << status.toStdString();
    EXPECT_TRUE(status.contains("Tarnwire")) << status.toStdString();
}

// A hint may hold a short and a long part divided by '|'. The search with findChildren goes down
// through nested objects, so actions owned by submenus and child windows are covered as well as
// the frame's own.
TEST(ShellHabits, NoStatusTipShowsARawTwoPartHint) {
    GuiHarness h;
    h.settings.WriteString(kLanguageFileNameSetting, "English.txt");
    TMainForm& form = h.Start();
    for (QAction* a : form.findChildren<QAction*>()) {
        SCOPED_TRACE(a->objectName().toStdString() + " " + a->text().toStdString());
        EXPECT_FALSE(a->statusTip().contains('|'));
        EXPECT_FALSE(a->toolTip().contains('|'));
    }
    for (QWidget* w : form.findChildren<QWidget*>()) EXPECT_FALSE(w->statusTip().contains('|')) << w->objectName().toStdString();
    // An empty tip also passes the two loops above. Comparing one menu's full tip shows that the
    // texts are really there.
    EXPECT_EQ(form.findChild<QMenu*>("ExportData")->menuAction()->statusTip(), "Export the record of the active window");
}

// Three kinds of instrument window are opened side by side, then closed by different routes, to
// see that the tool button and its marker follow the window whichever way it goes.
TEST(ShellHabits, InstrumentWindowsHaveEveryTitleButtonAndReleaseTheirToolButtonsWhenClosed) {
    GuiHarness h;
    TMainForm& form = h.Start();
    auto* bands = form.findChild<QToolButton*>("BandsToolButton");
    auto* arrayButton = form.findChild<QToolButton*>("ArrayCombinatoreToolButton");
    auto* close = form.findChild<QAction*>("FileClose1");

    TBandControlForm* band = OpenDeviceBand(form, 1);
    ASSERT_NE(band, nullptr);
    Acquisition(form).ArrayCombinatoreToolButtonClick();
    TCombinatControlForm* array = Acquisition(form).CombinationWindow;
    ASSERT_NE(array, nullptr);
    Entries(form.findChild<QMenu*>("AScansPopupMenu"))[0]->trigger();
    TDXBaseDrawForm* ascan = DeviceAScanWindow(form);
    ASSERT_NE(ascan, nullptr);
    // The element type is spelled out because the three pointers have different classes and a
    // plain braced list could not deduce a common one.
    for (QMdiSubWindow* w : std::initializer_list<QMdiSubWindow*>{band, array, ascan}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const Qt::WindowFlags f = w->windowFlags();
        // When this flag is set, Qt drops the default title bar hints and shows only those named
        // one by one.
        EXPECT_FALSE(f & Qt::CustomizeWindowHint);  // the standard set: close, minimise, maximise
    }
    // A window that opens is the active one, in front.
    EXPECT_EQ(form.MdiArea()->activeSubWindow(), ascan);
    // StackingOrder lists the windows from the bottom up, so the last one is in front.
    EXPECT_EQ(form.MdiArea()->subWindowList(QMdiArea::StackingOrder).last(), ascan);

    // File > Close on the array window releases the array button; the band's
    // own close box releases the band button.
    form.MdiArea()->setActiveSubWindow(array);
    // The button must be seen pressed first; otherwise the released state checked below would
    // prove nothing. The array window was made active beforehand because File > Close acts on the
    // active window.
    ASSERT_TRUE(arrayButton->isChecked());
    close->trigger();
    Settle();
    EXPECT_EQ(Acquisition(form).CombinationWindow.data(), nullptr);
    EXPECT_FALSE(arrayButton->isChecked());
    EXPECT_EQ(Acquisition(form).ArrayCombinatoreMarker, 0);
    ASSERT_TRUE(bands->isChecked());
    band->close();
    Settle();
    EXPECT_FALSE(bands->isChecked());
    // The marker goes back to 0 with the button, and is 1 again while a band window is open, as
    // the end of this test shows.
    EXPECT_EQ(form.InstrumentMarker(FileKind::Band), 0);
    // Replacing a window by another of its kind keeps the button pressed.
    TBandControlForm* first = OpenDeviceBand(form, 1);
    TBandControlForm* second = OpenDeviceBand(form, 3);
    // Opening band 3 replaces the window of band 1, so the pointer first is only compared here and
    // must not be followed any more.
    ASSERT_TRUE(first != second && second);
    EXPECT_TRUE(bands->isChecked());
    EXPECT_EQ(form.InstrumentMarker(FileKind::Band), 1);
}

// The menu is compared with the tool bar in three states: instrument present, windows opened
// through the entries, and instrument lost.
TEST(ShellHabits, InstrumentMenuOffersWhatTheToolBarOffers) {
    GuiHarness h;
    TMainForm& form = h.Start();
    auto* menu = form.findChild<QMenu*>("Instrument1");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(form.menuBar()->actions().contains(menu->menuAction()));
    // The menu is not popped up here, so the signal Qt sends before showing one is emitted by
    // hand. The entries take their checked and enabled states from it, which is why it is repeated
    // before those are read again.
    emit menu->aboutToShow();
    QList<QMenu*> submenus;
    for (QAction* a : menu->actions())
        if (a->menu()) submenus << a->menu();
    for (const char* name : {"ConfigsPopupMenu", "AScansPopupMenu", "BandsPopupMenu", "MapsPopupMenu", "ApplyConfigsPopupMenu"}) {
        auto* m = form.findChild<QMenu*>(name);
        EXPECT_TRUE(submenus.contains(m)) << name;
        EXPECT_TRUE(m->menuAction()->isEnabled()) << name;
    }
    auto* acquire = menu->findChild<QAction*>("ArrayAcquisitionItem");
    auto* flash = menu->findChild<QAction*>("FlashMarkupItem");
    ASSERT_TRUE(acquire && flash && form.findChild<QAction*>("ReconnectItem"));
    // The entries run the tool buttons' commands and show their state.
    acquire->trigger();
    // The entry works as a switch, like the tool button: this first trigger opens the window and
    // the next one closes it.
    EXPECT_NE(Acquisition(form).CombinationWindow.data(), nullptr);
    emit menu->aboutToShow();
    EXPECT_TRUE(acquire->isChecked());
    acquire->trigger();
    Settle();
    EXPECT_EQ(Acquisition(form).CombinationWindow.data(), nullptr);
    flash->trigger();
    EXPECT_NE(FlashMarkup(form).FlashMarkupWindow.data(), nullptr);
    emit menu->aboutToShow();
    EXPECT_TRUE(flash->isChecked());
    // Without an instrument the entries are greyed like the buttons.
    form.InstrumentLost();
    // Losing the instrument is followed by another aboutToShow, so the states read below are those
    // a user would see on opening the menu now.
    emit menu->aboutToShow();
    EXPECT_FALSE(form.findChild<QMenu*>("BandsPopupMenu")->menuAction()->isEnabled());
    EXPECT_FALSE(acquire->isEnabled());
}

// The same replacement is tried on an unchanged band, then on a changed one with Cancel and with
// Discard. ConfigNumber tells which band the window holds: 3 means band 4 is still there, 2 means
// band 3 has taken its place.
TEST(ShellHabits, AnotherBandReplacesAChangedOneOnlyWhenTheUserSaysSo) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TBandControlForm* w = OpenDeviceBand(form, 1);
    ASSERT_NE(w, nullptr);
    // Unchanged: replaced without a question.
    w = OpenDeviceBand(form, 4);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(h.dialogs.saveQuestions.empty());
    // Sets the changed state directly, so that no filter has to be run for this test.
    MarkRecordChanged(w);  // filtered
    // Answers are queued before the call that asks, because the question is put and answered
    // within that call.
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Cancel);
    form.OpenInstrumentRecord(FileKind::Band, 3);
    Settle();
    ASSERT_EQ(h.dialogs.saveQuestions.size(), 1u);
    // The question names the band about to be opened, 3, and not only the one at risk, which is
    // band 4.
    EXPECT_TRUE(h.dialogs.saveQuestions[0].text.contains("Band 3"));
    // The same window object is expected, not merely another window showing the same band.
    EXPECT_EQ(DeviceBandWindow(form).data(), w);  // kept
    EXPECT_EQ(w->Band()->Config->ConfigNumber, 3);
    // The numbered entries inside the window ask the same.
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Cancel);
    // The entry is searched for by record number; a false result means it was not found, and then
    // no question could have come either.
    ASSERT_TRUE(TriggerRecordEntry(w->BScanPopupMenu(), 3));
    EXPECT_EQ(h.dialogs.saveQuestions.size(), 2u);
    EXPECT_EQ(w->Band()->Config->ConfigNumber, 3);
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Discard);
    form.OpenInstrumentRecord(FileKind::Band, 3);
    Settle();
    // After Discard the old window may be gone, so the pointer is fetched again and w is not used
    // from here on.
    ASSERT_NE(DeviceBandWindow(form).data(), nullptr);
    EXPECT_EQ(DeviceBandWindow(form)->Band()->Config->ConfigNumber, 2);
}

// Three attempts to close are made in a row: Cancel, Save with the file dialog cancelled, and Save
// with a path. The first two must leave the program open, for the later ones work on the same
// window.
TEST(ShellHabits, ClosingWithUnsavedRecordsAsksSaveDiscardOrCancel) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TBandControlForm* w = OpenDeviceBand(form, 1);
    ASSERT_NE(w, nullptr);
    // Read while the window is open, since the name is needed further down for the suggested file
    // name. Surrounding blanks are trimmed off because the suggestion does not carry them.
    const QString name = QString::fromStdString(w->Band()->Config->NameUtf8()).trimmed();

    // The band has only been opened and not altered, yet closing asks: a record read from the
    // instrument counts as unsaved until it is written to a file.
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Cancel);
    EXPECT_FALSE(form.close());
    ASSERT_EQ(h.dialogs.saveQuestions.size(), 1u);
    EXPECT_TRUE(h.dialogs.saveQuestions[0].text.contains(DocumentName(w)));
    EXPECT_TRUE(form.isVisible());

    // Save, then cancel the file dialog: still open, nothing lost.
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Save);
    // An empty optional stands for a file dialog the user has cancelled.
    h.dialogs.QueueFile(std::nullopt);
    EXPECT_FALSE(form.close());
    ASSERT_FALSE(h.dialogs.fileRequests.empty());
    // The save dialog suggests the record's kind, number and configuration.
    EXPECT_EQ(h.dialogs.fileRequests.back().suggestedName, "Band 1 - " + name);

    // Save for real: the record is written and the program may close without asking again.
    const QString path = QString::fromStdString(h.Path("band1.btf"));
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Save);
    h.dialogs.QueueFile(path, 1);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(QFileInfo::exists(path));
    // One question for each of the three attempts. A fourth would mean that the program had asked
    // again after the record was written.
    EXPECT_EQ(h.dialogs.saveQuestions.size(), 3u);
}

TEST(ShellHabits, DiscardClosesAndSavedOrFileWindowsDoNotAsk) {
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_NE(OpenDeviceBand(form, 1), nullptr);
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Discard);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(h.dialogs.saveQuestions.size(), 1u);

    // A second harness has its own list of questions, so the one counted above does not disturb
    // the check for none below.
    GuiHarness h2;
    TMainForm& form2 = h2.Start();
    Acquisition(form2).ArrayCombinatoreToolButtonClick();
    ASSERT_EQ(form2.UnsavedWindows().size(), 1);  // an acquisition is a record too
    // The second click closes the acquisition window again. With it goes the only unsaved record,
    // so the frame closes without a question.
    Acquisition(form2).ArrayCombinatoreToolButtonClick();
    Settle();
    EXPECT_TRUE(form2.close());
    EXPECT_TRUE(h2.dialogs.saveQuestions.empty());
}

// A band read from a file and then filtered is a changed record: its title
// says so through a language switch, closing asks, and Save takes the mark
// away (the file then holds the filtered A-scans).
TEST(ShellHabits, AChangedFileRecordIsAskedAboutAtExitUntilItIsSaved) {
    GuiHarness h;
    h.settings.WriteString(kLanguageFileNameSetting, "English.txt");
    TMainForm& form = h.Start();
    TBandControlForm* device = OpenDeviceBand(form, 1);
    ASSERT_NE(device, nullptr);
    // SaveToFile and LoadFileRecord return 0 on success. The record is written directly here, past
    // the save dialog.
    ASSERT_EQ(device->Band()->SaveToFile(h.Path("band.btf")), 0);
    // The instrument's band would itself count as unsaved. It has to be gone before the list of
    // unsaved windows can be expected empty.
    device->close();
    Settle();
    form.OpenFile(QString::fromStdString(h.Path("band.btf")), 2);
    auto* w = h.Active<TFileBandControlForm>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(form.UnsavedWindows().isEmpty());  // as read: nothing to lose

    TBScanFiltersForm* dialog = BScanFiltersOf(form.Shared());
    // The handler runs while the filter dialog is open, that is, inside FiltersClick below. It
    // finds the filter by name, because its place in the list is not fixed, and presses the
    // dialog's button by calling its slot before accepting.
    h.dialogs.QueueDialog([dialog](QDialog*) {
        const int i = static_cast<int>(dialog->ListedNames().indexOf("BandPass.so"));
        EXPECT_GE(i, 0);
        dialog->SetTicked(i, true);
        dialog->BitBtn1Click();
        return int(QDialog::Accepted);
    });
    w->FiltersClick();
    ASSERT_FALSE(w->Band()->Filters.empty());
    EXPECT_TRUE(w->isWindowModified());
    // A new caption (another language) keeps the mark.
    SwitchLanguage(h, "Русский");
    EXPECT_TRUE(w->isWindowModified());
    // Qt shows the placeholder [*] as an asterisk while the window is marked modified. A new
    // caption set without it would hide the mark although the window still had it.
    EXPECT_TRUE(w->windowTitle().endsWith("[*]")) << w->windowTitle().toStdString();
    SwitchLanguage(h, "English");

    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Cancel);
    EXPECT_FALSE(form.close());
    ASSERT_EQ(h.dialogs.saveQuestions.size(), 1u);
    // The question shows the title as the user sees it, so the placeholder is turned into a plain
    // asterisk before comparing.
    const QString shown = QString(w->windowTitle()).replace("[*]", "*");
    EXPECT_TRUE(h.dialogs.saveQuestions[0].text.contains(shown)) << h.dialogs.saveQuestions[0].text.toStdString();

    const QString saved = QString::fromStdString(h.Path("filtered.btf"));
    h.dialogs.QueueFile(saved, 1);
    form.FileSave1Execute();
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_TRUE(form.UnsavedWindows().isEmpty());
    TBandDataCell back;
    ASSERT_EQ(back.LoadFileRecord(saved.toStdString(), 1), 0);
    TBandDataCell source;
    ASSERT_EQ(source.LoadFileRecord(h.Path("band.btf"), 1), 0);
    // Samples holds the filtered values of the open band, and OriginalSamples the values as loaded
    // from a file. The saved file must match the filtered A-scan and the first file must not;
    // without the second comparison a filter that changed nothing would pass too.
    const std::int32_t* filtered = w->Band()->AScans[0].Samples.data();
    const std::size_t n = w->Band()->SamplesPerAScan;
    EXPECT_TRUE(std::equal(filtered, filtered + n, back.AScans[0].OriginalSamples.data()));
    EXPECT_FALSE(std::equal(filtered, filtered + n, source.AScans[0].OriginalSamples.data()));
    EXPECT_TRUE(form.close());
    // The count is still the one from the cancelled attempt: after saving, closing asked nothing.
    EXPECT_EQ(h.dialogs.saveQuestions.size(), 1u);
}

// The steps are checked against the positions read at the start, so the test does not depend on
// where the cursors stand when a band opens.
TEST(ShellHabits, KeysStepTheBandCursorsAndTheWheelScrollsTheBand) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TBandControlForm* w = OpenDeviceBand(form, 3);
    ASSERT_NE(w, nullptr);
    w->resize(500, 400);  // narrower than the band: it scrolls
    Settle();
    ASSERT_TRUE(w->ScrollBar()->isVisible());
    TBandDataCell& band = *w->Band();
    const int ascan = band.Config->BAND_CURRENT_ASCAN;
    const int sample = w->DepthSample();
    // The event goes straight to the window and is handled before sendEvent returns, so the cursor
    // can be read at once and the window needs no keyboard focus.
    auto press = [w](int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, m);
        QApplication::sendEvent(w, &e);
    };
    press(Qt::Key_Right);
    EXPECT_EQ(band.Config->BAND_CURRENT_ASCAN, ascan + 1);
    press(Qt::Key_Left, Qt::ShiftModifier);
    // Shift makes the step ten instead of one: from ascan + 1 ten back gives ascan - 9. The depth
    // cursor below is reckoned in the same way.
    EXPECT_EQ(band.Config->BAND_CURRENT_ASCAN, ascan - 9);
    // The depth cursor steps by samples (its row follows from the sample).
    press(Qt::Key_Down);
    EXPECT_EQ(w->DepthSample(), sample + 1);
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(w->DepthSample(), sample - 9);
    // Stepping to the last A-scan scrolls the band to keep the cursor in view.
    for (int i = 0; i < 60; ++i) press(Qt::Key_Right, Qt::ShiftModifier);
    // Sixty steps of ten go past the end of the band; the surplus ones are held at the last
    // A-scan, whose index is the size less one because indices start at 0.
    EXPECT_EQ(band.Config->BAND_CURRENT_ASCAN, int(band.AScans.size()) - 1);
    EXPECT_TRUE(w->CursorColumn().has_value());
    EXPECT_GT(band.FirstVisible, 1);

    const int first = band.FirstVisible;
    // An angle delta of 120 is one notch of an ordinary wheel, positive when turned away from the
    // user. One notch moves the band back by five A-scans, and the scroll bar has to follow.
    QWheelEvent up(QPointF(10, 10), w->BandSurface()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->BandSurface(), &up);
    EXPECT_EQ(band.FirstVisible, first - 5);
    EXPECT_EQ(w->ScrollBar()->value(), first - 5);

    // A click on the top or bottom scale moves the depth cursors to the mouse row.
    for (const char* name : {"UpperBScanMarkUpImage", "BScanMarkupImage"}) {
        QWidget* scale = w->findChild<QWidget*>(name);
        ASSERT_NE(scale, nullptr) << name;
        const QPointF at(20, 7);
        QMouseEvent click(QEvent::MouseButtonPress, at, scale->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scale, &click);
        EXPECT_EQ(w->DepthRow(), 7) << name;
        // Moves the cursor away from row 7, so that the second scale cannot pass on the position
        // left by the first.
        w->ClickDepth(100);
    }
}

// Qt sends mouse moves without a pressed button only to widgets that have tracking switched on. It
// is set per widget, so the status bar, the scales and the colour scale are looked at one by one.
TEST(ShellHabits, MapStatusBarFollowsTheMouseWithoutAButton) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.OpenInstrumentRecord(FileKind::Map, 1);
    Settle();
    TMapControlForm* w = DeviceMapWindow(form);
    ASSERT_NE(w, nullptr);
    for (const char* name : {"StatusBar1", "HorizMapMarkupImage", "VerticMapMarkupImage", "AScanMarkupImage", "ColorScaleImage"})
        EXPECT_TRUE(w->findChild<QWidget*>(name)->hasMouseTracking()) << name;
}

TEST(ShellHabits, ParameterDialogsAreBoundedByTheirLimitsAndShowThem) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TEditParForm edit(&form);
    // The checks sit in the queued handler because it runs while Edit has the dialog open; the
    // limits label counts as visible only then.
    h.dialogs.QueueDialog([&](QDialog*) {
        EXPECT_EQ(edit.ParamAdjSpinEdit->minimum(), 40);
        EXPECT_EQ(edit.ParamAdjSpinEdit->maximum(), 1000);
        EXPECT_TRUE(edit.LimitsLabel->isVisible());
        EXPECT_EQ(edit.LimitsLabel->text(), "40 \u2026 1000");
        edit.ParamAdjSpinEdit->setValue(5000);  // typed above the limit: held at it
        EXPECT_EQ(edit.ParamAdjSpinEdit->value(), 1000);
        return int(QDialog::Accepted);
    });
    // The value handed back is the one the spin box held, 1000, and not the 5000 that was entered.
    EXPECT_EQ(edit.Edit(h.dialogs, "Shift", 40, 1000, 200), 1000);
    // A current value outside the limits stays reachable: confirming it changes nothing.
    h.dialogs.QueueDialog([](QDialog*) { return int(QDialog::Accepted); });
    // The current value 20 lies below the minimum of 40. An empty result tells the caller to leave
    // it alone; returning 40 would change a parameter the user had merely looked at.
    EXPECT_EQ(edit.Edit(h.dialogs, "Shift", 40, 1000, 20), std::nullopt);

    TEditFloatParForm fractional(&form);
    h.dialogs.QueueDialog([&](QDialog*) {
        EXPECT_EQ(fractional.ParamAdjSpinEdit->maximum(), 12.5);
        EXPECT_EQ(fractional.LimitsLabel->text(), "0.5 \u2026 12.5");
        return int(QDialog::Accepted);
    });
    // A value within the limits comes back as it was. The numbers used here have exact binary
    // forms, so comparing them with == is sound.
    EXPECT_EQ(fractional.Edit(h.dialogs, "Step", 0.5, 12.5, 2.0), 2.0);
}

// The note in the status bar and the modified mark are checked on an A-scan window before and
// after one filter is applied through the dialog.
TEST(ShellHabits, FilterDialogShowsDescriptionsAndAFilteredWindowSaysSo) {
    GuiHarness h;
    h.settings.WriteString(kLanguageFileNameSetting, "English.txt");
    TMainForm& form = h.Start();
    Entries(form.findChild<QMenu*>("AScansPopupMenu"))[0]->trigger();
    TDXBaseDrawForm* w = DeviceAScanWindow(form);
    ASSERT_NE(w, nullptr);
    TAScanFiltersForm* dialog = AScanFiltersOf(form.Shared());
    h.dialogs.QueueDialog([dialog](QDialog*) {
        // Positions in this list are also the ones EntryText and SetTicked take, so one lookup by
        // file name serves for both.
        const QStringList names = dialog->ListedNames();
        const int dc = static_cast<int>(names.indexOf("DcRemoval.so"));
        EXPECT_GE(dc, 0);
        // The entry is the file name, an en dash and the description. Only its beginning is
        // compared, so the description may go on.
        EXPECT_TRUE(dialog->EntryText(dc).startsWith("DcRemoval.so  \u2013  DC removal")) << dialog->EntryText(dc).toStdString();
        dialog->SetTicked(dc, true);
        dialog->BitBtn1Click();
        return int(QDialog::Accepted);
    });
    auto* statusBar = w->findChild<QStatusBar*>("AScanFormStatusBar");
    EXPECT_EQ(statusBar->findChild<QLabel*>("FilterStatusLabel"), nullptr);  // unfiltered: no note
    w->FiltersClick();
    auto* note = statusBar->findChild<QLabel*>("FilterStatusLabel");
    ASSERT_NE(note, nullptr);
    // The note gives the filter's name without the .so ending shown in the dialog.
    EXPECT_EQ(note->text(), "Filtered: DcRemoval");
    // Unlike isVisible, isHidden does not depend on whether the parent windows are on screen.
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(w->isWindowModified());  // a filtered record is a changed one
}

TEST(ShellHabits, FlashEditorShowsItsNumbersAndApplyRebuildsTheWindowsRecordMenus) {
    GuiHarness h;
    h.settings.WriteString(kLanguageFileNameSetting, "English.txt");
    TMainForm& form = h.Start();
    TBandControlForm* band = OpenDeviceBand(form, 1);
    ASSERT_NE(band, nullptr);
    const int bands = form.MemoryDirectory()->BandsCount;
    ASSERT_GT(bands, 1);
    // Entries are numbered from 1, so the one carrying the count is the last band of the
    // directory.
    EXPECT_TRUE(Texts(band->BScanPopupMenu()).contains(QString("Band %1").arg(bands)));

    FlashMarkup(form).FlashMarkupExecute();
    TFlashMarkupForm* flash = FlashMarkup(form).FlashMarkupWindow;
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->AreaNumberLabels[3]->text().contains(QString("KB used, records: %1").arg(bands)))
        << flash->AreaNumberLabels[3]->text().toStdString();
    EXPECT_TRUE(flash->AreaNumberLabels[0]->text().contains("records: 20"));

    // Clearing and applying each ask for confirmation, so an answer is queued ahead of either
    // click.
    h.dialogs.QueueAnswer(true);  // clear
    flash->ClearMarkUpBitBtnClick();
    h.dialogs.QueueAnswer(true);  // apply
    flash->ApplyMarkUpBitBtnClick();
    Settle();
    // The directory is fetched anew after applying; the variable bands still holds the old count.
    EXPECT_EQ(form.MemoryDirectory()->BandsCount, 0);
    // The open band window's own record entries follow the new directory; its other entries stay.
    const QStringList after = Texts(band->BScanPopupMenu());
    // The blank after the word matters: only captions that go on with a separate number are meant.
    for (const QString& t : after) EXPECT_FALSE(t.startsWith("Band ")) << t.toStdString();
    // An emptied menu would pass the loop above, so one entry that is not a record must still be
    // there.
    EXPECT_TRUE(after.contains(T(136)));
}
