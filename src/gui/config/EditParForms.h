#pragma once
// The small modal dialogs that edit one parameter at a time: an integer
// (TEditParForm), a fractional value (TEditFloatParForm), a choice from a
// list (TEditStrListForm) and a name (TEditStrParForm). The owner sets the
// caption, the limits and the current value; the dialog opens centred on the
// mouse pointer through the Dialogs seam and gives a value back only when the
// user confirms with OK.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;
class QPushButton;
class QSpinBox;
class QDoubleSpinBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;
class Dialogs;

class TEditParBaseForm : public QDialog {
    Q_OBJECT
public:
    QLabel* ParamNameLabel = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    // "from … to": the limits of the integer and fractional dialogs.
    QLabel* LimitsLabel = nullptr;

protected:
    TEditParBaseForm(const QString& objectName, QWidget* parent);
    void AddEditor(QWidget* editor);
    // Bounds the spin edit by the limits and shows them. A current value
    // outside them stays reachable, so opening and confirming changes nothing.
    void SetLimits(QDoubleSpinBox* spin, double minimum, double maximum, double value, int decimals);
    // Caption in the label, the dialog centred on the mouse pointer, then modal.
    bool Run(Dialogs& dialogs, const QString& caption);

private:
    QWidget* editor_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

class TEditParForm : public TEditParBaseForm {
    Q_OBJECT
public:
    explicit TEditParForm(QWidget* parent = nullptr);
    // Round(entered value) when OK was pressed and minimum <= value <= maximum.
    std::optional<int> Edit(Dialogs& dialogs, const QString& caption, int minimum, int maximum, int value);
    QDoubleSpinBox* ParamAdjSpinEdit = nullptr;
};

class TEditFloatParForm : public TEditParBaseForm {
    Q_OBJECT
public:
    explicit TEditFloatParForm(QWidget* parent = nullptr);
    // The entered value when OK was pressed; the owner checks its range.
    std::optional<double> Edit(Dialogs& dialogs, const QString& caption, double minimum, double maximum, double value);
    QDoubleSpinBox* ParamAdjSpinEdit = nullptr;
};

class TEditStrListForm : public TEditParBaseForm {
    Q_OBJECT
public:
    explicit TEditStrListForm(QWidget* parent = nullptr);
    // The chosen index when OK was pressed.
    std::optional<int> Edit(Dialogs& dialogs, const QString& caption, const QStringList& items, int index);
    QComboBox* ParSelectComboBoxEx = nullptr;
};

class TEditStrParForm : public TEditParBaseForm {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 22;
    explicit TEditStrParForm(QWidget* parent = nullptr);
    // The text when OK was pressed; at most 22 characters, the first one required.
    std::optional<QString> Edit(Dialogs& dialogs, const QString& caption, const QString& value);
    QLineEdit* ParamAdjStrEdit = nullptr;
    // Whether OK accepts the current text.
    bool TextAcceptable() const;
};
