/*
 * Lays out the whole about box once, in the constructor: the icon beside a column of labels, with
 * the OK button below. The four labels made through the local helper are kept as members, so that
 * the frame can replace their built-in English texts when it applies a language. The build,
 * licence and third-party labels stay local and show what the version header and the texts here
 * give them.
 */
#include "gui/app/AboutBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/Version.h"
#include "gui/common/Icons.h"

namespace {
// A string view need not end in a zero byte, so its length is passed along with the pointer.
QString Str(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName("ProgramIcon");
    icon->setPixmap(Icons::ProgramPixmap(64, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* texts = new QVBoxLayout;
    // Each call appends its label to the column, so the order of the calls is the order on the
    // screen.
    auto make = [&](const char* name, const QString& text, bool bold) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setWordWrap(true);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            // The size scales with the user's own font: 10 points become 13.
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
    // QT_VERSION_STR is the Qt version the program was compiled with, which can differ from the
    // library loaded at run time.
    auto* build = new QLabel(QString("Program version %1, built with Qt %2").arg(Str(calderix::kProgramVersion), QT_VERSION_STR), this);
    build->setObjectName("BuildLabel");
    // Disabling only greys the line; a plain label takes no input to lose.
    build->setEnabled(false);
    texts->addWidget(build);
    auto* licence = new QLabel(
        QString("Free software under the GNU General Public License, version 3 or any later version (%1). "
                "It comes with ABSOLUTELY NO WARRANTY; see the LICENSE file.")
            .arg(Str(calderix::kProgramLicence)),
        this);
    licence->setObjectName("LicenceLabel");
    licence->setWordWrap(true);
    texts->addWidget(licence);
    auto* notice = new QLabel(Str(calderix::kThirdPartyNotice), this);
    notice->setObjectName("ThirdPartyLabel");
    notice->setWordWrap(true);
    texts->addWidget(notice);
    // The stretch takes up spare height, so the labels stay packed at the top when the dialog is
    // made taller.
    texts->addStretch();
    top->addLayout(texts, 1);
    outer->addLayout(top);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName("OKButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    outer->addWidget(buttons);
    setMinimumWidth(440);
}
