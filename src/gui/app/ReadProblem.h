#pragma once
// The message of a file that could not be read as its format says: a
// damaged number names the file, the line and the text found there; any
// other failure says what the reader said.
#include <QString>
#include <exception>

#include "core/common/Errors.h"

inline QString ReadProblemText(const std::exception& e) {
    if (const auto* c = dynamic_cast<const calderix::ConversionError*>(&e); c && c->OutOfRange())
        return QString("The file %1 is damaged at line %2: \"%3\" is outside %4..%5.")
            .arg(QString::fromStdString(c->file()))
            .arg(c->line())
            .arg(QString::fromStdString(c->text()))
            .arg(c->min())
            .arg(c->max());
    if (const auto* c = dynamic_cast<const calderix::ConversionError*>(&e))
        return QString("The file %1 is damaged at line %2: \"%3\" is not a valid number.")
            .arg(QString::fromStdString(c->file()))
            .arg(c->line())
            .arg(QString::fromStdString(c->text()));
    return QString::fromStdString(e.what());
}
