/*
 * Runs core's acquisition sequence against the instrument link and turns each outcome into at most
 * one error box. During a step the link's messages go to a collecting notifier, and the last of
 * them is quoted once the step is over. The frame's acquisition builds a new object of this class
 * for each step, so the progress of an acquisition has to live in the record that is passed in.
 */
#include "gui/tomography/ArrayAcquisitionRun.h"

#include "core/device/PetravoxUSB.h"
#include "gui/common/Dialogs.h"

using namespace calderix;

namespace {
constexpr const char* kCaption = "Acquisition";
}  // namespace

// The first two callbacks hold the link by reference, so the link must outlive this object.
ArrayAcquisitionRun::ArrayAcquisitionRun(TPetravoxUSB& link, Dialogs& dialogs, QWidget* parent,
                                         TCombinatAcquisition::CompleteFn onComplete)
    : link_(link), dialogs_(dialogs), parent_(parent),
      sequence_([&link](TPetravoxConfigCell& c) { return static_cast<int>(link.ReadConfiguration(&c, 0)); },
                [&link](TSingleAScanDataCell& a) { return static_cast<int>(link.ReadCurrentAScan(&a)); },
                std::move(onComplete)) {}

// Stays silent for Complete and Acquiring, so it can be called after a step without first testing
// how the step went.
void ArrayAcquisitionRun::TellEnd(const TCombinatDataCell& record, const QString& linkSaid) {
    const AcquisitionStatus& st = record.Acquisition;
    if (st.state == AcquisitionState::Complete || st.state == AcquisitionState::Acquiring) return;
    QString text = QString::fromStdString(st.message);
    if (!linkSaid.isEmpty()) text += QString(" The link reported: %1.").arg(linkSaid);
    if (st.state == AcquisitionState::Incomplete)
        text += "\nThe readings taken are kept in the window; File > Save writes them only when asked, with the gaps "
                "named, and no tomogram is made of them. Acquire again to complete it.";
    dialogs_.Error(parent_, kCaption, text);
}

bool ArrayAcquisitionRun::Start(TCombinatDataCell& record, bool fresh) {
    CollectingNotifier held;
    {
        // The inner scope closes before a box is opened, so the link no longer reports into `held`
        // while a dialog is up.
        const ScopedNotifier<TPetravoxUSB> quiet(link_, held);
        fresh ? sequence_.Start(record) : sequence_.Restart(record);
    }
    const QString said = held.errors.empty() ? QString() : QString::fromStdString(held.errors.back().text);
    // Handled apart from TellEnd because a re-acquisition adds that the old readings stay;
    // returning here also avoids a second box.
    if (record.Acquisition.state == AcquisitionState::NoConfiguration) {
        QString text = QString::fromStdString(record.Acquisition.message);
        if (!fresh) text += " The window keeps the acquisition it had.";
        dialogs_.Error(parent_, kCaption, text);
        return false;
    }
    TellEnd(record, said);
    // An acquisition that ended at once gives false, and the caller then leaves its timer off.
    return record.Acquisition.state == AcquisitionState::Acquiring;
}

bool ArrayAcquisitionRun::Tick(TCombinatDataCell& record) {
    CollectingNotifier held;
    bool ended;
    {
        const ScopedNotifier<TPetravoxUSB> quiet(link_, held);
        ended = sequence_.Tick(record);
    }
    if (ended) TellEnd(record, held.errors.empty() ? QString() : QString::fromStdString(held.errors.back().text));
    return ended;
}

void ArrayAcquisitionRun::Abandon(TCombinatDataCell& record, const QString& why) {
    // A record that has already ended is left alone, so its user is not told twice.
    if (record.Acquisition.state != AcquisitionState::Acquiring) return;
    sequence_.Abandon(record, why.toStdString());
    TellEnd(record, QString());
}

bool ConfirmIncompleteSource(Dialogs& dialogs, QWidget* parent, const TCombinatDataCell& record) {
    if (record.NotAcquired.none()) return true;
    return dialogs.AskYesNo(
        parent, kCaption,
        QString("The acquisition is not complete: slots %1 hold no reading. Write it anyway? The file names these "
                "gaps, and no reconstruction or volume is made of it until it is acquired again.")
            .arg(QString::fromStdString(SlotRangesText(record.NotAcquired, ", "))));
}
