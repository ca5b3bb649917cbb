#pragma once
// The language choice: a list of the language files of the program's
// language folder by their display names, and the path of the chosen one.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;

class TLanguageSelectDialog : public QDialog {
    Q_OBJECT
public:
    TLanguageSelectDialog(QWidget* parent, const QString& programFile);
    QString ChosenPath() const { return chosen_; }
    // Rebuilds the lists from the language folder (done on every show).
    void Rebuild();
    QComboBox* LanguageComboBox;
    QLabel* LangFileLabel;
    QLabel* FullFileNameLabel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Choose(int index);
    QString programFile_;
    QStringList paths_;
    QString chosen_;
};
