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
    EXPECT_EQ(form.Value(9), QLocale::system().toString(1.5, 'f', 1));
    EXPECT_EQ(form.windowTitle(), QString::fromStdString(LangText(76)) + " 4:Slab");
    // Sweep ranges beyond the table have no text of their own.
    c.GEN_INDEX_MARK_MKS = 6;
    form.SetRecord(&c);
    EXPECT_EQ(form.Value(7), "-");
    EXPECT_EQ(form.ConfigParamsValueListEditor->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(form.BackLoadConfigs()->isEmpty());
}
