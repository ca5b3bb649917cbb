#include "gui/app/AboutBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/app/Icons.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName("ProgramIcon");
    icon->setPixmap(Icons::Program().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto make = [&](const char* name, const QString& text, bool bold) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setWordWrap(true);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * 1.3);
            l->setFont(f);
        }
        texts->addWidget(l);
        return l;
    };
    ProductName = make("ProductName", "Calderix", true);
    Version = make("Version", "Version 2.0", false);
    Copyright = make("Copyright", "Copyright", false);
    Comments = make("Comments", "Desktop companion of the Petravox ultrasonic flaw detector and tomograph", false);
    auto* build = new QLabel(QString("Built with Qt %1").arg(QT_VERSION_STR), this);
    build->setObjectName("BuildLabel");
    build->setEnabled(false);
    texts->addWidget(build);
    texts->addStretch();
    top->addLayout(texts, 1);
    outer->addLayout(top);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName("OKButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    outer->addWidget(buttons);
    setMinimumWidth(380);
}
