#pragma once
// The colour dialog of the A-scan views: five colour boxes editing a working
// copy of the shared scheme; OK copies it back.
#include <QDialog>
#include <memory>

#include "core/settings/ColorScheme.h"

class QComboBox;
class QLabel;
class QTabWidget;

// A drop-down of named colours (the standard sixteen and a few more); a
// colour outside the list is added as its own entry when selected.
class ColorBox;

class TColorSchemeSelectorForm : public QDialog {
    Q_OBJECT
public:
    explicit TColorSchemeSelectorForm(QWidget* parent);
    ~TColorSchemeSelectorForm() override;
    // Null does nothing; otherwise remembers the scheme and loads the boxes.
    void SetColorScheme(calderix::TColorScheme* scheme);
    const calderix::TColorScheme& WorkingCopy() const { return *working_; }
    calderix::TColorScheme* Target() const { return target_; }
    // Picks a colour in one of the boxes by the box's name, as a user would.
    bool SelectColor(const QString& boxName, calderix::TColor colour);

    QComboBox* AScanColorBox;
    QComboBox* AScanBackGroundColorBox;
    QComboBox* AScanGridColorBox;
    QComboBox* AScanDimensionColorBox;
    QComboBox* AScanDimensionBackgroundColorBox;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void BitBtn4Click();
    void Load();
    calderix::TColor* FieldOf(QComboBox* box);
    std::unique_ptr<calderix::TColorScheme> working_;
    calderix::TColorScheme* target_ = nullptr;
    QTabWidget* pages_;
    QLabel* labels_[5];
    bool loading_ = false;
};
