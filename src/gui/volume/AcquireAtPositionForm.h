#pragma once
// "Acquire at position...": where the probe's centre stands for the next
// acquisition and the grid (its manifest) the acquisition joins.
#include <QDialog>

class Dialogs;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

class TAcquireAtPositionForm : public QDialog {
    Q_OBJECT
public:
    TAcquireAtPositionForm(QWidget* parent, Dialogs* dialogs);
    // The position and manifest the form starts with.
    void SetChoice(double x, double y, const QString& manifest);
    double X() const;
    double Y() const;
    QString Manifest() const;

    QDoubleSpinBox* ProbeXSpinBox;
    QDoubleSpinBox* ProbeYSpinBox;
    QLineEdit* ManifestEdit;
    QPushButton* ChooseManifestButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void ChooseManifestClick();
    void OkClick();
    Dialogs* dialogs_;
};
