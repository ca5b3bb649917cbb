/*
 * Fills configuration cells by hand, passes them to a table form through SetRecord and compares
 * the texts the form gives back per row. The first test covers plain values, labels, the title and
 * the ban on editing; the second covers units, which depend on the current language file. That
 * language is set outside the forms, so it carries over from one form to the next.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QMenu>
#include <QTableWidget>

#include "core/config/PetravoxConfigCell.h"
#include "core/settings/Language.h"
#include "gui/config/ConfigTableForm.h"

using namespace calderix;

TEST(ConfigTable, RowsShowTheMainSettingsReadOnly) {
    TConfigTableForm form;
    TPetravoxConfigCell c;
    // The 4 comes back in the label of row 0 and in the window title.
    c.SetDefaults(4);
    c.SetName("Slab");
    c.GEN_INDEX_MARK_MKS = 2;
    c.ANL_ZONDER_PERIODS_QUANT = 1.5;
    c.PRB_TYPE = 1;
    c.ASCAN_SCALE_DIMENSION = 1;
    form.SetRecord(&c);
    EXPECT_EQ(form.Value(0), "Slab");
    EXPECT_EQ(form.Label(0), QString::fromStdString(LangText(76)) + " 4");
    EXPECT_EQ(form.Value(1), QString::fromStdString(LangText(53)));
    EXPECT_EQ(form.Value(5), QString::fromStdString(LangText(59)));
    EXPECT_EQ(form.Value(7), "800");
    // The expected text uses the system locale, so 1.5 may read "1.5" or "1,5" depending on the
    // machine.
    EXPECT_EQ(form.Value(9), QLocale::system().toString(1.5, 'f', 1));
    EXPECT_EQ(form.windowTitle(), QString::fromStdString(LangText(76)) + " 4:Slab");
    // Sweep ranges beyond the table have no text of their own.
    c.GEN_INDEX_MARK_MKS = 6;
    form.SetRecord(&c);
    EXPECT_EQ(form.Value(7), "-");
    EXPECT_EQ(form.ConfigParamsValueListEditor->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(form.BackLoadConfigs()->isEmpty());
}

TEST(ConfigTable, ValuesCarryTheirUnitsWhereTheLanguageHasThem) {
    TPetravoxConfigCell c;
    c.SetDefaults(2);
    c.PRB_DELAY = 12;
    c.OBJ_USONIC_VELOCITY = 4000;
    c.SYS_REFRESH_FREQ = 5;
    // Frequency and voltage are looked up from the cell's own indexes, so the expected texts
    // follow whatever SetDefaults chose.
    const QString frequency = QString::fromStdString(ProbeFrequencyText(c.PRB_FREQ_INDEX));
    const QString voltage = QString::number(PulseVoltageAt(c.ANL_ZONDER_VOLTAGE_INDEX));
    for (const char* language : {"English", "Russian"}) {
        // The language has to be current before the form is filled and before t() builds the
        // expected texts.
        SetCurrentLanguageFile(std::string(CALDERIX_TEST_SOURCE_DIR) + "/langs/" + language + ".txt");
        TConfigTableForm form;
        form.SetRecord(&c);
        auto t = [](int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); };
        const struct {
            int row;
            QString value;
        } rows[] = {{2, frequency + " " + t(67)}, {3, "12 " + t(58)}, {4, "4000 " + t(68)},
                    {8, voltage + " " + t(69)},   {10, "5 " + t(70)}};
        for (const auto& r : rows) EXPECT_EQ(form.Value(r.row), r.value) << language << " row " << r.row;
        // The attenuation carries its unit in the label, the sweep range too.
        EXPECT_EQ(form.Value(6), QString::number(c.ANL_ATTENUATOR_COUNT1));
    }
    // Ends the Russian setting left by the last pass of the loop.
    SetCurrentLanguageFile("");
    // Without a language file the values stand alone.
    TConfigTableForm bare;
    bare.SetRecord(&c);
    // Not even the space before the unit remains: in the loop this row read "4000 " plus text 68.
    EXPECT_EQ(bare.Value(4), "4000");
}
