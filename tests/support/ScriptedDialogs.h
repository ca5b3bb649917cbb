#pragma once
// Answers the program's modal questions from a script, so a test walks whole
// commands offscreen: queued file choices, yes/no answers and actions to run
// on the program's own dialogs; every message box is recorded.
#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "gui/common/Dialogs.h"

namespace calderix::test {

class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        QString caption, text;
    };
    struct FileRequest {
        QString dialogName, filter, suggestedName;
    };

    // The next file dialog returns this choice (nullopt: Cancel).
    void QueueFile(std::optional<FileChoice> choice) { files.push_back(std::move(choice)); }
    void QueueFile(const QString& path, int filterIndex = 1) { files.push_back(FileChoice{path, filterIndex}); }
    void QueueAnswer(bool yes) { answers.push_back(yes); }
    // The next Choose returns this (an answer's index, or nullopt: Cancel).
    void QueueChoice(std::optional<int> answer) { choiceAnswers.push_back(answer); }
    // The next program dialog is shown, handed to the script, then hidden; the
    // script's result is the dialog's result (an accept() or reject() inside
    // the script wins).
    void QueueDialog(std::function<int(QDialog*)> script) { dialogScripts.push_back(std::move(script)); }

    std::optional<FileChoice> OpenFile(QWidget*, const QString& name, const QString& filter) override {
        return NextFile(name, filter);
    }
    std::optional<FileChoice> SaveFile(QWidget*, const QString& name, const QString& filter,
                                       const QString& suggestedName = QString()) override {
        return NextFile(name, filter, suggestedName);
    }
    // The next closing question is answered so (none queued: Discard).
    void QueueSaveAnswer(SaveAnswer a) { saveAnswers.push_back(a); }
    SaveAnswer AskSaveChanges(QWidget*, const QString& caption, const QString& text) override {
        saveQuestions.push_back({caption, text});
        if (saveAnswers.empty()) return SaveAnswer::Discard;
        const SaveAnswer a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    void Error(QWidget*, const QString& caption, const QString& text) override {
        errors.push_back({caption, text});
        if (auto during = whileErrorShown) during();  // a copy: the script may clear or replace the hook
    }
    // Runs while an error box is up, as the event loop of a real box runs
    // timers and queued work.
    std::function<void()> whileErrorShown;
    bool AskYesNo(QWidget*, const QString& caption, const QString& text) override {
        questions.push_back({caption, text});
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    // Unanswered, a choice takes the default button, as Enter would.
    std::optional<int> Choose(QWidget*, const QString& caption, const QString& text, const QStringList& answers,
                              int defaultAnswer) override {
        questions.push_back({caption, text});
        choices.push_back({answers, defaultAnswer});
        if (choiceAnswers.empty()) return defaultAnswer;
        const std::optional<int> a = choiceAnswers.front();
        choiceAnswers.pop_front();
        return a;
    }
    int Exec(QDialog* dialog) override {
        execs.push_back(dialog->objectName());
        if (dialogScripts.empty()) return QDialog::Rejected;
        auto script = std::move(dialogScripts.front());
        dialogScripts.pop_front();
        dialog->setResult(-1);
        dialog->show();
        int r = script(dialog);
        if (dialog->result() == QDialog::Accepted || dialog->result() == QDialog::Rejected) r = dialog->result();
        dialog->hide();
        return r;
    }

    std::deque<std::optional<FileChoice>> files;
    std::deque<bool> answers;
    std::deque<std::optional<int>> choiceAnswers;
    struct Choice {
        QStringList answers;
        int defaultAnswer = 0;
    };
    std::vector<Choice> choices;
    std::deque<SaveAnswer> saveAnswers;
    std::vector<Message> saveQuestions;
    std::deque<std::function<int(QDialog*)>> dialogScripts;
    std::vector<Message> errors;
    std::vector<Message> questions;
    std::vector<FileRequest> fileRequests;
    std::vector<QString> execs;

private:
    std::optional<FileChoice> NextFile(const QString& name, const QString& filter, const QString& suggested = QString()) {
        fileRequests.push_back({name, filter, suggested});
        if (files.empty()) return std::nullopt;
        auto c = files.front();
        files.pop_front();
        return c;
    }
};

}  // namespace calderix::test
