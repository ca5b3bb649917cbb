#pragma once
// The message of a file that could not be read as its format says, for every
// kind of window: a damaged number names the file, the line and the text found
// there (or the range it is outside); any other failure says what the reader
// said, naming the file when the caller gives it. The end says what came of it.
#include <QString>
#include <exception>

#include "core/common/Errors.h"

enum class ReadOutcome {
    Unsaid,            // the message ends with the problem
    ShowsWhatWasRead,  // a damaged number: the window shows what could be read
    NothingOpened,     // no window was opened
};

inline QString ReadProblemMessage(const std::exception& e, ReadOutcome outcome = ReadOutcome::Unsaid,
                                  const QString& path = {}) {
    QString text;
    const auto* c = dynamic_cast<const calderix::ConversionError*>(&e);
    if (c) {
        text = QString("The file %1 is damaged at line %2: \"%3\" ")
                   .arg(QString::fromStdString(c->file()))
                   .arg(c->line())
                   .arg(QString::fromStdString(c->text()));
        text += c->OutOfRange() ? QString("is outside %1..%2.").arg(c->min()).arg(c->max())
                                : QString("is not a valid number.");
    } else if (!path.isEmpty()) {
        text = QString("The file %1 could not be read: %2.").arg(path, QString::fromStdString(e.what()));
    } else {
        text = QString::fromStdString(e.what());
    }
    if (outcome == ReadOutcome::ShowsWhatWasRead && c) text += "\nThe window shows what could be read.";
    if (outcome == ReadOutcome::NothingOpened) text += "\nNothing was opened.";
    return text;
}

// Runs a reader whose window shows what it could read: a damaged number is
// told through `report` and what was read is kept (true); any other failure
// is told and nothing is kept (false).
template <class Read, class Report>
bool ReadKeepingWhatWasRead(Read read, Report report) {
    try {
        read();
    } catch (const calderix::ConversionError& e) {
        report(e);
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
    return true;
}
